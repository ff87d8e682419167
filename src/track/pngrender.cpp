// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/pngrender.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "core/error.h"
#include "core/text.h"

#ifndef ZENTRAV_PNG_MODULE_RELDIR
// A build may define this folder itself; the default is relative to the program's folder.
#define ZENTRAV_PNG_MODULE_RELDIR "../lib/zentrav"
#endif

namespace zentrav {

namespace {

// readlink does not end the text with a NUL, so only n bytes are used; the result keeps its
// trailing slash ("/usr/bin/x" gives "/usr/bin/"), and "./" when the link cannot be read.
std::string programDirectory() {
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "./";
    const std::string path(buf.data(), static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

RenderPngFunction loadRenderer() {
    const std::string folder = programDirectory();
    std::string why;
    for (const std::string& candidate :
         {folder + kPngModuleFile, folder + ZENTRAV_PNG_MODULE_RELDIR + "/" + kPngModuleFile}) {
        // Absent candidates are skipped without a reason, so `why` ends up holding only a real
        // load or lookup failure.
        if (access(candidate.c_str(), F_OK) != 0) continue;
        // Kept loaded for the rest of the run: Qt does not take kindly to being unloaded.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            why = dlerror();
            continue;
        }
        // A module without the symbol is left loaded and the next candidate is tried.
        if (void* f = dlsym(module, kRenderPngSymbol)) return reinterpret_cast<RenderPngFunction>(f);
        why = candidate + ": " + kRenderPngSymbol + " missing";
    }
    throw RuntimeError(fromUtf8("No se puede dibujar un PNG: falta el módulo de dibujo de Qt (compile con la interfaz "
                                "gráfica, o escriba SVG)" + (why.empty() ? std::string() : ": " + why)),
                       "PLOT", {ErrorArgument{'C', kPngModuleFile}});
}

}  // namespace

std::string renderPng(const Drawing& drawing) {
    // Loaded on the first call only; if loadRenderer throws, the static is not initialised and the
    // next call tries again.
    static const RenderPngFunction render = loadRenderer();
    std::string png, error;
    if (!render(&drawing, &png, &error))
        throw RuntimeError(fromUtf8("No se puede dibujar un PNG: " + error), "PLOT");
    return png;
}

}  // namespace zentrav

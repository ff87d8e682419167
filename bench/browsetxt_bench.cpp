// SPDX-License-Identifier: GPL-3.0-or-later
// The text viewer from the call to its first page on screen: the file read into the scratch
// table, the window laid out and the list's first rows drawn (offscreen platform).
//
//   browsetxt_bench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <string>

#include "kit/browse.h"
#include "ui_util/browsetxt.h"

namespace {

using namespace zentrav;

QApplication& application() {
    static int argc = 1;
    static char name[] = "browsetxt_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// A report of `lines` lines of 72 characters, CR LF each.
std::string writeReport(const QTemporaryDir& dir, int lines) {
    const std::string path = dir.filePath(QStringLiteral("informe.txt")).toStdString();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    for (int i = 1; i <= lines; ++i)
        std::fprintf(out, "%08d  23-03-94  12:10:19  39 26.250 N  002 47.500 E  JM19JK  08  545.4\r\n", i);
    std::fclose(out);
    return path;
}

// Stops the clock at the first paint of the list's rows and closes the viewer.
class FirstPage : public QObject {
public:
    explicit FirstPage(QElapsedTimer& clock) : clock_(clock) { qApp->installEventFilter(this); }
    ~FirstPage() override { qApp->removeEventFilter(this); }
    qint64 elapsedNs = -1;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && elapsedNs < 0) {
            auto* viewport = qobject_cast<QWidget*>(watched);
            auto* list = viewport ? qobject_cast<Browse*>(viewport->parentWidget()) : nullptr;
            if (list && list->viewport() == viewport) {
                // The clock stops once this paint, the first page, is done.
                elapsedNs = -2;
                QTimer::singleShot(0, list->window(), [this, list] {
                    elapsedNs = clock_.nsecsElapsed();
                    qobject_cast<QDialog*>(list->window())->reject();
                });
            }
        }
        return false;
    }

private:
    QElapsedTimer& clock_;
};

void BM_BrowseTxtFirstPage(benchmark::State& state) {
    application();
    QTemporaryDir dir;
    qputenv("ZENTRAV_DIR", dir.path().toLocal8Bit());
    const std::string report = writeReport(dir, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QElapsedTimer clock;
        FirstPage page(clock);
        clock.start();
        BROWSETXT(report);
        if (page.elapsedNs < 0) {
            state.SkipWithError("the list was never drawn");
            break;
        }
        state.SetIterationTime(static_cast<double>(page.elapsedNs) / 1e9);
    }
    state.SetLabel(std::to_string(state.range(0)) + " lines");
}
BENCHMARK(BM_BrowseTxtFirstPage)->Arg(1)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

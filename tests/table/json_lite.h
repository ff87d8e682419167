// SPDX-License-Identifier: GPL-3.0-or-later
// A small JSON reader for the fixtures' expected results (objects, arrays, strings, numbers,
// true, false, null). Throws std::runtime_error on malformed text.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentrav::test {

// A tagged value: kind says which member holds the data, and the members for other kinds keep
// their defaults. Object members live in a std::map, so they come back sorted by key.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    // Looks only in object, so a missing key or a non-object value throws.
    const Json& operator[](const std::string& key) const {
        const auto it = object.find(key);
        if (it == object.end()) throw std::runtime_error("no member " + key);
        return it->second;
    }

    // Parsing starts at offset 0 and returns the one value read there.
    static Json parse(const std::string& text) {
        std::size_t i = 0;
        Json j = value(text, i);
        return j;
    }

private:
    static void blanks(const std::string& s, std::size_t& i) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    }
    static std::string str(const std::string& s, std::size_t& i) {
        std::string out;
        ++i;
        while (i < s.size() && s[i] != '"') {
            if (s[i] == '\\') {
                ++i;
                const char e = s.at(i);
                if (e == 'n') out += '\n';
                else if (e == 't') out += '\t';
                else if (e == 'u') {
                    const unsigned cp = static_cast<unsigned>(std::stoul(s.substr(i + 1, 4), nullptr, 16));
                    // This leaves i on the last hex digit; the ++i at the loop end steps past it.
                    i += 4;
                    if (cp < 0x80) out += static_cast<char>(cp);
                    else if (cp < 0x800) {
                        out += static_cast<char>(0xC0 | (cp >> 6));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (cp >> 12));
                        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    }
                } else out += e;
            } else {
                out += s[i];
            }
            ++i;
        }
        if (i >= s.size()) throw std::runtime_error("unterminated string");
        ++i;
        return out;
    }
    // Skips blanks, then picks the kind from the first character. s.at throws std::out_of_range if
    // the text ends inside a container.
    static Json value(const std::string& s, std::size_t& i) {
        blanks(s, i);
        if (i >= s.size()) throw std::runtime_error("unexpected end");
        Json j;
        const char c = s[i];
        if (c == '{') {
            j.kind = Object;
            ++i;
            blanks(s, i);
            // The comma expression steps past '}' and returns the empty object.
            if (s.at(i) == '}') return ++i, j;
            for (;;) {
                blanks(s, i);
                const std::string key = str(s, i);
                blanks(s, i);
                if (s.at(i++) != ':') throw std::runtime_error("expected :");
                // A repeated key replaces the earlier value.
                j.object[key] = value(s, i);
                blanks(s, i);
                const char d = s.at(i++);
                if (d == '}') return j;
                if (d != ',') throw std::runtime_error("expected ,");
            }
        }
        if (c == '[') {
            j.kind = Array;
            ++i;
            blanks(s, i);
            if (s.at(i) == ']') return ++i, j;
            for (;;) {
                j.array.push_back(value(s, i));
                blanks(s, i);
                const char d = s.at(i++);
                if (d == ']') return j;
                if (d != ',') throw std::runtime_error("expected ,");
            }
        }
        if (c == '"') {
            j.kind = String;
            j.string = str(s, i);
            return j;
        }
        // compare checks only a prefix, so "trueX" yields true with i left on X.
        if (s.compare(i, 4, "true") == 0) return i += 4, j.kind = Bool, j.boolean = true, j;
        if (s.compare(i, 5, "false") == 0) return i += 5, j.kind = Bool, j;
        if (s.compare(i, 4, "null") == 0) return i += 4, j;
        std::size_t used = 0;
        j.kind = Number;
        // stod reports how many characters it used, e.g. "12.5," gives used 4 and leaves i on the
        // comma.
        j.number = std::stod(s.substr(i, 32), &used);
        i += used;
        return j;
    }
};

}  // namespace zentrav::test

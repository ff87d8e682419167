// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/expr.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "core/error.h"
#include "core/text.h"
#include "table/dbf.h"

namespace zentrav {

namespace {

using Args = std::vector<std::unique_ptr<Expression>>;

// Never returns: every node calls this when an operand's type does not suit its operation, so code
// after a call needs no return value. The error carries the operation's name, such as ".AND." or
// "STR".
[[noreturn]] void typeError(const char* operation) {
    throw RuntimeError(fromUtf8("Error de argumento: tipo de dato incorrecto"), operation, {});
}

// A constant taken from the expression text. It ignores the table and the record and is never
// NULL.
class Literal : public Expression {
public:
    explicit Literal(Value v) : v_(std::move(v)) {}
    ExprResult eval(const DbfFile&, const std::string&) const override { return {v_, false}; }

private:
    Value v_;
};

class FieldRef : public Expression {
public:
    explicit FieldRef(int field) : field_(field) {}
    // The NULL test comes first, so a NULL field yields an empty Value flagged null. Otherwise the
    // field gives its stored bytes, in the table's code page, not the program's character set.
    ExprResult eval(const DbfFile& t, const std::string& record) const override {
        if (t.isNull(record, field_)) return {Value(), true};
        return {t.storedValue(record, field_), false};
    }
    // Reporting the field lets a caller see that the whole key is this one field.
    int soleField() const override { return field_; }

private:
    int field_;
};

class Deleted : public Expression {
public:
    // The deletion byte decides: '*' gives true, and anything else, including an empty record,
    // gives false. It is never NULL.
    ExprResult eval(const DbfFile&, const std::string& record) const override {
        return {Value(!record.empty() && record[0] == '*'), false};
    }
};

class Binary : public Expression {
public:
    Binary(char op, std::unique_ptr<Expression> a, std::unique_ptr<Expression> b)
        : op_(op), a_(std::move(a)), b_(std::move(b)) {}
    // op_ is '&' for .AND., '|' for .OR., '+' or '-'. The right side is evaluated only when the
    // left does not decide, so a false left operand of .AND. skips the right one entirely, even
    // its type check.
    ExprResult eval(const DbfFile& t, const std::string& record) const override {
        const ExprResult a = a_->eval(t, record);
        if (op_ == '&' || op_ == '|') {
            if (a.value.type() != 'L') typeError(op_ == '&' ? ".AND." : ".OR.");
            if (op_ == '&' && !a.value.logical()) return {Value(false), false};
            if (op_ == '|' && a.value.logical()) return {Value(true), false};
            const ExprResult b = b_->eval(t, record);
            if (b.value.type() != 'L') typeError(op_ == '&' ? ".AND." : ".OR.");
            // Once the left side leaves the answer open, the right side's result is the answer,
            // null flag included.
            return b;
        }
        const ExprResult b = b_->eval(t, record);
        // Both sides are evaluated before this test, so a type error on either side can still
        // surface. NULL on either side makes a NULL sum or difference.
        if (a.null || b.null) return {Value(), true};
        const char ta = a.value.type(), tb = b.value.type();
        // Texts are joined only by '+'. A text minus a text falls through to the type error below.
        if (op_ == '+' && ta == 'C' && tb == 'C') return {Value(a.value.text() + b.value.text()), false};
        if (ta == 'N' && tb == 'N')
            return {Value(op_ == '+' ? a.value.number() + b.value.number() : a.value.number() - b.value.number()), false};
        // A date plus a number moves that many days ahead, and a date minus a number moves back.
        // For example, a date - 30 passes -30 to addDays.
        if (ta == 'D' && tb == 'N') {
            // Beyond ten thousand years every day lies outside the calendar: the empty date.
            const double days = (op_ == '+' ? 1 : -1) * b.value.number().value();
            // A NaN count also fails this test and gives the empty date. The cast to long below
            // therefore only sees counts under 4e6.
            if (!(std::fabs(days) < 4e6)) return {Value(Date()), false};
            return {Value(a.value.date().addDays(static_cast<long>(days))), false};
        }
        // Any other pairing is a type error, for example a number plus a date or a date minus a
        // date.
        typeError(op_ == '+' ? "+" : "-");
    }

private:
    char op_;
    std::unique_ptr<Expression> a_, b_;
};

class Not : public Expression {
public:
    explicit Not(std::unique_ptr<Expression> a) : a_(std::move(a)) {}
    // The operand must be logical, otherwise this is a type error. The result is never NULL.
    ExprResult eval(const DbfFile& t, const std::string& record) const override {
        const ExprResult a = a_->eval(t, record);
        if (a.value.type() != 'L') typeError(".NOT.");
        return {Value(!a.value.logical()), false};
    }

private:
    std::unique_ptr<Expression> a_;
};

// A whole-number argument; beyond +-1e6 it is held at the limit (no text is that long).
int wholeArg(const ExprResult& r, const char* fn) {
    if (r.value.type() != 'N') typeError(fn);
    constexpr double kLimit = 1e6;
    const double v = INT(r.value.number().value());
    // A NaN gives 0. The clamp keeps the value in range for the int cast, so 2e9 becomes 1000000.
    return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// STR(n, width, decimals): right-aligned in width characters, rounded half away from zero;
// asterisks when it does not fit. Without a width it is 10 characters and no decimals, whatever
// the number's own width and decimals (the rule of xBase index keys).
constexpr int kStrWidth = 10;
constexpr int kMaxStrWidth = 255;
// A width of 0 or less gives the empty text, and a width over 255 is a type error. For example,
// 3.14159 with width 6 and 2 decimals gives "3.14" padded to "  3.14", while width 3 gives "***".
// A negative value whose rounded digits are all zero gets no minus sign.
std::string strText(double v, int width, int decimals) {
    if (width <= 0) return {};
    if (width > kMaxStrWidth) typeError("STR");
    decimals = std::min(decimals, width);
    const RoundedDigits d = roundDigits(v, decimals);
    std::string text = (v < 0 && !d.isZero ? "-" : "") + d.whole;
    if (decimals > 0) text += "." + d.fraction;
    if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return padLeft(text, static_cast<std::size_t>(width));
}

class Function : public Expression {
public:
    Function(std::string name, Args args) : name_(std::move(name)), args_(std::move(args)) {}
    // All arguments are evaluated before the dispatch by name. The parser has already checked the
    // argument counts against its arity table, so a[1] is present for LEFT and SUBSTR. A NULL
    // first argument gives NULL.
    ExprResult eval(const DbfFile& t, const std::string& record) const override {
        std::vector<ExprResult> a;
        for (const auto& e : args_) a.push_back(e->eval(t, record));
        const char* fn = name_.c_str();
        if (name_ == "UPPER") {
            if (a[0].null) return {Value(), true};
            if (a[0].value.type() != 'C') typeError(fn);
            // The case rules are those of the table's code page, because fields arrive as the
            // table's stored bytes. The parser refuses UPPER for an unknown code page.
            return {Value(upperIn(t.codePage(), a[0].value.text())), false};
        }
        if (name_ == "DTOS") {
            if (a[0].null) return {Value(), true};
            if (a[0].value.type() != 'D') typeError(fn);
            return {Value(DTOS(a[0].value.date())), false};
        }
        if (name_ == "STR") {
            if (a[0].null) return {Value(), true};
            if (a[0].value.type() != 'N') typeError(fn);
            const Number n = a[0].value.number();
            // With one argument, STR(5) gives the ten characters "         5". A negative decimals
            // argument counts as 0.
            const int width = a.size() > 1 ? wholeArg(a[1], fn) : kStrWidth;
            const int decimals = a.size() > 2 ? std::max(0, wholeArg(a[2], fn)) : 0;
            return {Value(strText(n.value(), width, decimals)), false};
        }
        if (name_ == "LEFT") {
            if (a[0].null) return {Value(), true};
            if (a[0].value.type() != 'C') typeError(fn);
            // A count of 0 or less gives the empty text. A count beyond the text's length gives
            // the whole text, since substr stops at the end.
            const int n = wholeArg(a[1], fn);
            return {Value(n <= 0 ? std::string() : a[0].value.text().substr(0, static_cast<std::size_t>(n))), false};
        }
        if (name_ == "SUBSTR") {
            if (a[0].null) return {Value(), true};
            if (a[0].value.type() != 'C') typeError(fn);
            const std::string& s = a[0].value.text();
            const int start = wholeArg(a[1], fn);
            // Without a count, the text's length serves as the count, which is enough to reach the
            // end from any start.
            const int count = a.size() > 2 ? wholeArg(a[2], fn) : static_cast<int>(s.size());
            return {Value(SUBSTR(s, start, count)), false};
        }
        typeError(fn);
    }

private:
    std::string name_;
    Args args_;
};

// Recursive descent over the text; every construct outside the language throws.
class Parser {
public:
    // The parser only views the text. The nodes it builds copy literal texts and hold field
    // indexes, so the tree does not point into the text once parsing is over.
    Parser(std::string_view text, const DbfFile& t) : s_(text), t_(t) {}

    std::unique_ptr<Expression> parseAll() {
        auto e = orExpr();
        skipBlanks();
        if (i_ != s_.size()) fail();
        return e;
    }

private:
    // The error names the whole text and carries the part from the current position on, showing
    // where the parse stopped.
    [[noreturn]] void fail() const {
        throw RuntimeError(fromUtf8("Expresión de índice no admitida"), std::string(s_),
                           {ErrorArgument{'C', std::string(s_.substr(std::min(i_, s_.size())))}});
    }
    void skipBlanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    // A keyword matches in any case after blanks. The position moves only on a match, so a failed
    // try leaves the parse where it was.
    bool accept(std::string_view word) {
        skipBlanks();
        if (s_.size() - i_ < word.size()) return false;
        if (UPPER(s_.substr(i_, word.size())) != word) return false;
        i_ += word.size();
        return true;
    }
    void expect(char c) {
        skipBlanks();
        if (i_ >= s_.size() || s_[i_] != c) fail();
        ++i_;
    }

    // Nesting and length far beyond any key of 240 bytes are refused before they cost a deep
    // recursion (in the parse, the evaluation and the clean-up alike).
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxOperators = 128;
    // Each orExpr and notExpr holds one level for its lifetime. A parenthesis passes through both,
    // so each pair adds two levels: "x" alone uses 2, and about fifteen nested parentheses reach
    // the limit of 32.
    struct Nested {
        explicit Nested(Parser& p) : p_(p) {
            if (++p_.depth_ > kMaxDepth) p_.fail();
        }
        ~Nested() { --p_.depth_; }
        Parser& p_;
    };
    // Counts .OR., .AND., + and - over the whole text. .NOT. is not counted here but is bounded by
    // the depth.
    void countOperator() {
        if (++operators_ > kMaxOperators) fail();
    }

    // Precedence from lowest: .OR., .AND., .NOT., then + and -. Each binary level builds to the
    // left, so "a - b + c" is (a - b) + c.
    std::unique_ptr<Expression> orExpr() {
        const Nested nested(*this);
        auto e = andExpr();
        while (accept(".OR.")) {
            countOperator();
            e = std::make_unique<Binary>('|', std::move(e), andExpr());
        }
        return e;
    }
    std::unique_ptr<Expression> andExpr() {
        auto e = notExpr();
        while (accept(".AND.")) {
            countOperator();
            e = std::make_unique<Binary>('&', std::move(e), notExpr());
        }
        return e;
    }
    std::unique_ptr<Expression> notExpr() {
        const Nested nested(*this);
        if (accept(".NOT.")) return std::make_unique<Not>(notExpr());
        skipBlanks();
        // A '!' followed by '=' is not taken as a negation. It then reaches primary, which refuses
        // it.
        if (i_ < s_.size() && s_[i_] == '!' && !(i_ + 1 < s_.size() && s_[i_ + 1] == '=')) {
            ++i_;
            return std::make_unique<Not>(notExpr());
        }
        return sum();
    }
    std::unique_ptr<Expression> sum() {
        auto e = primary();
        for (;;) {
            skipBlanks();
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) {
                const char op = s_[i_++];
                countOperator();
                // The right operand is a primary, so a + b - c chains without recursion. Only
                // parentheses nest.
                e = std::make_unique<Binary>(op, std::move(e), primary());
            } else {
                return e;
            }
        }
    }
    // Takes a run of letters, digits and underscores. It may be empty.
    std::string name() {
        const std::size_t start = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
        return std::string(s_.substr(start, i_ - start));
    }
    std::unique_ptr<Expression> primary() {
        skipBlanks();
        if (i_ >= s_.size()) fail();
        const char c = s_[i_];
        if (c == '(') {
            ++i_;
            auto e = orExpr();
            expect(')');
            return e;
        }
        // A literal runs to the next quote of the same kind, with no escapes, so "it's" may hold
        // the other kind of quote.
        if (c == '"' || c == '\'') {
            const std::size_t end = s_.find(c, i_ + 1);
            if (end == std::string_view::npos) fail();
            std::string text(s_.substr(i_ + 1, end - i_ - 1));
            i_ = end + 1;
            return std::make_unique<Literal>(Value(std::move(text)));
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            // A leading '.' first tries .T. and .F.. Otherwise the run of digits and dots is
            // handed to VAL.
            if (accept(".T.")) return std::make_unique<Literal>(Value(true));
            if (accept(".F.")) return std::make_unique<Literal>(Value(false));
            const std::size_t start = i_;
            while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.')) ++i_;
            if (start == i_) fail();
            return std::make_unique<Literal>(Value(VAL(s_.substr(start, i_ - start))));
        }
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != '_') fail();
        std::string word = name();
        skipBlanks();
        if (i_ < s_.size() && s_[i_] == '(') {
            ++i_;
            // A name followed by '(' is a function, upper-cased so its case does not matter.
            return function(UPPER(word));
        }
        // An alias prefix: "alias.field" or "alias->field".
        if (i_ < s_.size() && s_[i_] == '.' && i_ + 1 < s_.size() &&
            (std::isalpha(static_cast<unsigned char>(s_[i_ + 1])) || s_[i_ + 1] == '_')) {
            ++i_;
            // The alias is dropped, and the field is looked up by the name after it.
            word = name();
        } else if (s_.substr(i_, 2) == "->") {
            i_ += 2;
            skipBlanks();
            word = name();
        }
        const int field = t_.fieldIndex(word);
        // System fields are refused as if they did not exist, with the same "Variable no existe"
        // error as an unknown name.
        if (field < 0 || t_.fields()[static_cast<std::size_t>(field)].isSystem()) {
            throw RuntimeError(fromUtf8("Variable no existe"), word, {ErrorArgument{'C', std::string(s_)}});
        }
        return std::make_unique<FieldRef>(field);
    }
    std::unique_ptr<Expression> function(const std::string& fn) {
        struct Arity {
            const char* name;
            std::size_t min, max;
        };
        // Argument counts allowed for each function, checked once its arguments are parsed.
        static const Arity kFunctions[] = {{"UPPER", 1, 1}, {"DTOS", 1, 1}, {"STR", 1, 3},   {"LEFT", 2, 2},
                                           {"SUBSTR", 2, 3}, {"DELETED", 0, 0}};
        const Arity* arity = nullptr;
        for (const Arity& a : kFunctions)
            if (fn == a.name) arity = &a;
        if (!arity) fail();
        // The case rules come from the table's code page: without them UPPER cannot be computed.
        if (fn == "UPPER" && t_.codePage() == CodePage::Unknown)
            throw RuntimeError(fromUtf8("Página de códigos de la tabla desconocida"), std::string(s_),
                               {ErrorArgument{'N', std::to_string(t_.languageByte())}});
        Args args;
        skipBlanks();
        // "()" means no arguments. Otherwise each comma-separated argument is a full expression,
        // parsed through orExpr and so counted in the depth.
        if (i_ < s_.size() && s_[i_] == ')') {
            ++i_;
        } else {
            for (;;) {
                args.push_back(orExpr());
                skipBlanks();
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                expect(')');
                break;
            }
        }
        // For example, LEFT(x) has 1 argument, fewer than the 2 required, and is refused.
        if (args.size() < arity->min || args.size() > arity->max) fail();
        // DELETED gets its own node, which reads the deletion byte and takes no arguments.
        if (fn == "DELETED") return std::make_unique<Deleted>();
        return std::make_unique<Function>(fn, std::move(args));
    }

    std::string_view s_;
    std::size_t i_ = 0;
    const DbfFile& t_;
    int depth_ = 0;
    int operators_ = 0;
};

}  // namespace

std::unique_ptr<Expression> Expression::parse(std::string_view text, const DbfFile& table) {
    // A new parser for each text starts its depth and operator counts at zero. parseAll refuses
    // any text left over after the expression.
    return Parser(text, table).parseAll();
}

}  // namespace zentrav

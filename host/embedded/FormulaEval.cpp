#include "host/embedded/FormulaEval.h"

#include "host/NumberText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace host::embedded::formula {

namespace {

// About a second of work; beyond it a SUM that has to visit every position
// gives up.
constexpr uint64_t maxDensePositions = uint64_t(1) << 24;

Scalar fail(ErrorValue e) { return Scalar::ofError(e); }

Scalar finite(double x) { return std::isfinite(x) ? Scalar::ofNumber(x) : fail(ErrorValue::Num); }

// arithmeticNumber with the common case first.
std::optional<double> numberOf(const Scalar& v) {
    if (v.kind() == Scalar::Kind::Number) return v.number();
    return arithmeticNumber(v);
}

// A resumable row-major walk over the cells an area holds.
class AreaCursor {
public:
    AreaCursor(const SheetModel& sheet, const Area& a)
        : it_(sheet.cells.data()), end_(sheet.cells.data() + sheet.cells.size()), area_(a) {
        it_ = seek(a.row1, a.col1);
        settle();
    }

    const Cell* cell() const { return it_ == end_ ? nullptr : it_; }
    uint64_t position() const { return position_; }
    uint32_t row() const { return it_->row - area_.row1; }
    uint32_t col() const { return it_->col - area_.col1; }
    void next() {
        ++it_;
        settle();
    }

private:
    void settle() {
        while (it_ != end_) {
            if (it_->row > area_.row2) {
                it_ = end_;
            } else if (it_->col < area_.col1) {
                it_ = seek(it_->row, area_.col1);
            } else if (it_->col > area_.col2) {
                it_ = seek(it_->row + 1, area_.col1);
            } else {
                position_ = uint64_t(row()) * area_.cols() + col();
                return;
            }
        }
    }

    // Galloping: the next cell of the area is usually close by.
    const Cell* seek(uint32_t row, uint32_t col) const {
        auto before = [&](const Cell& c) { return c.row < row || (c.row == row && c.col < col); };
        const Cell* lo = it_;
        if (lo == end_ || !before(*lo)) return lo;
        size_t bound = 1;
        while (bound < size_t(end_ - lo) && before(lo[bound]))
            bound *= 2;
        const Cell* first = lo + bound / 2 + 1;
        const Cell* last = bound < size_t(end_ - lo) ? lo + bound + 1 : end_;
        return std::partition_point(first, last, before);
    }

    const Cell* it_;
    const Cell* end_;
    Area area_;
    uint64_t position_ = 0;
};

struct SumReducer {
    double total = 0;
    bool failed = false;
    ErrorValue error = ErrorValue::Value;

    // Arrays add their numbers only; texts, Booleans and empties are skipped.
    bool add(const Scalar& v, uint64_t count) {
        if (v.isError()) {
            failed = true;
            error = v.error();
            return false;
        }
        if (v.kind() == Scalar::Kind::Number) total += v.number() * static_cast<double>(count);
        return true;
    }
};

} // namespace

Evaluator::Evaluator(const WorkbookModel& book, const Ast& ast) : book_(book), ast_(ast), state_(ast.nodes.size()) {
    std::vector<uint8_t> parents(ast.nodes.size(), 0);
    for (uint32_t c : ast.children)
        parents[c] = static_cast<uint8_t>(std::min(parents[c] + 1, 2));
    for (size_t id = 0; id < ast.nodes.size(); ++id) {
        Op op = ast.nodes[id].op;
        state_[id].shared = parents[id] > 1 && op >= Op::Negate && op != Op::Sum && op != Op::Unknown;
    }
}

Scalar Evaluator::evaluate() { return eval(ast_.root, 0, 0); }

// Within one element a node is always asked for the same position (a parent
// passes its own position on, or 0 along a dimension of size 1), so a shared
// node's value can be kept for the element.
Scalar Evaluator::eval(uint32_t id, uint32_t i, uint32_t j) {
    NodeState& st = state_[id];
    if (!st.shared) return compute(id, i, j);
    if (st.generation != generation_) {
        Scalar v = compute(id, i, j);
        // compute() may have started elements of its own (an inner SUM).
        NodeState& now = state_[id];
        now.value = v;
        now.generation = generation_;
        return v;
    }
    return st.value;
}

Scalar Evaluator::compute(uint32_t id, uint32_t i, uint32_t j) {
    const Node& n = ast_.nodes[id];
    switch (n.op) {
    case Op::Number: return Scalar::ofNumber(n.number);
    case Op::Text: return Scalar::ofText(ast_.literal(n));
    case Op::Boolean: return Scalar::ofBoolean(n.boolean);
    case Op::Error: return fail(n.error);
    case Op::Missing: return {};
    case Op::Name:
    case Op::Unknown: return fail(ErrorValue::Name);
    case Op::Ref: return cellValue(cellAt(id, i, j));
    case Op::Negate: return negate(n, i, j);
    case Op::Percent: return percent(n, i, j);
    case Op::Add:
    case Op::Subtract:
    case Op::Multiply:
    case Op::Divide:
    case Op::Power: return arithmetic(n, i, j);
    case Op::Concat: return concat(n, i, j);
    case Op::Equal:
    case Op::NotEqual:
    case Op::Less:
    case Op::Greater:
    case Op::LessEqual:
    case Op::GreaterEqual: return comparison(n, i, j);
    case Op::Sum: return sum(id);
    case Op::If: return ifFunction(n, i, j);
    case Op::Len: {
        // Broadcast like operand(), then measure without building the text.
        uint32_t c = ast_.child(n, 0);
        const Node& m = ast_.nodes[c];
        if (m.rows == 1)
            i = 0;
        else if (i >= m.rows)
            return fail(ErrorValue::NA);
        if (m.cols == 1)
            j = 0;
        else if (j >= m.cols)
            return fail(ErrorValue::NA);
        return lengthOf(c, i, j);
    }
    case Op::Trim: return trimFunction(n, i, j);
    case Op::Substitute: return substituteFunction(n, i, j, false);
    case Op::IsError: return isErrorFunction(n, i, j);
    }
    return fail(ErrorValue::Value);
}

// The k-th child at the parent's position: a single row or column repeats,
// a position beyond a smaller array is #N/A.
Scalar Evaluator::operand(const Node& n, uint32_t k, uint32_t i, uint32_t j) {
    uint32_t c = ast_.child(n, k);
    const Node& m = ast_.nodes[c];
    // Literals, and references a walk has bound, are most leaves: skip the
    // dispatch for them.
    if (m.op == Op::Number) return Scalar::ofNumber(m.number);
    if (m.op == Op::Text) return Scalar::ofText(ast_.literal(m));
    if (m.op == Op::Ref && state_[c].bound) return cellValue(state_[c].cell);
    if (m.rows == 1)
        i = 0;
    else if (i >= m.rows)
        return fail(ErrorValue::NA);
    if (m.cols == 1)
        j = 0;
    else if (j >= m.cols)
        return fail(ErrorValue::NA);
    return eval(c, i, j);
}

Scalar Evaluator::textOperand(const Node& n, uint32_t k, uint32_t i, uint32_t j) {
    Scalar v = operand(n, k, i, j);
    if (v.isError() || v.kind() == Scalar::Kind::Text) return v;
    if (v.kind() != Scalar::Kind::Number) return Scalar::ofText(textOf(v, arena_));
    std::u16string_view t = numberTextOf(v.number());
    char16_t* out = arena_.allocate(t.size());
    std::memcpy(out, t.data(), t.size() * sizeof(char16_t));
    return Scalar::ofText({out, t.size()});
}

std::u16string_view Evaluator::numberTextOf(double n) {
    uint64_t bits = std::bit_cast<uint64_t>(n);
    if (lastNumberLength_ == 0 || bits != lastNumber_) {
        lastNumberLength_ = numberText(n, lastNumberText_);
        lastNumber_ = bits;
    }
    return {lastNumberText_, lastNumberLength_};
}

// LEN of a node's value. TRIM and SUBSTITUTE only count.
Scalar Evaluator::lengthOf(uint32_t id, uint32_t i, uint32_t j) {
    const Node& n = ast_.nodes[id];
    if (n.op == Op::Trim) {
        Scalar v = textOperand(n, 0, i, j);
        if (v.isError()) return v;
        return Scalar::ofNumber(static_cast<double>(trimmedLength(v.text())));
    }
    if (n.op == Op::Substitute) return substituteFunction(n, i, j, true);
    Scalar v = eval(id, i, j);
    if (v.isError()) return v;
    if (v.kind() == Scalar::Kind::Number) return Scalar::ofNumber(static_cast<double>(numberTextOf(v.number()).size()));
    return Scalar::ofNumber(static_cast<double>(textLength(v)));
}

const Cell* Evaluator::cellAt(uint32_t id, uint32_t i, uint32_t j) {
    NodeState& st = state_[id];
    if (st.bound) return st.cell;
    const Node& n = ast_.nodes[id];
    if (n.rows == 1 && n.cols == 1) {
        if (!st.known) {
            st.cell = n.sheet->find(n.area.row1, n.area.col1);
            st.known = true;
        }
        return st.cell;
    }
    return n.sheet->find(n.area.row1 + i, n.area.col1 + j);
}

Scalar Evaluator::cellValue(const Cell* c) const {
    if (!c) return {};
    switch (c->kind) {
    case CellKind::Number: return Scalar::ofNumber(c->number);
    case CellKind::Text: return Scalar::ofText(book_.texts.get(c->text));
    case CellKind::Boolean: return Scalar::ofBoolean(c->boolean);
    case CellKind::Error: return fail(static_cast<ErrorValue>(c->error));
    }
    return {};
}

Scalar Evaluator::negate(const Node& n, uint32_t i, uint32_t j) {
    Scalar v = operand(n, 0, i, j);
    if (v.isError()) return v;
    auto x = arithmeticNumber(v);
    if (!x) return fail(ErrorValue::Value);
    return Scalar::ofNumber(*x == 0 ? 0.0 : -*x);
}

Scalar Evaluator::percent(const Node& n, uint32_t i, uint32_t j) {
    Scalar v = operand(n, 0, i, j);
    if (v.isError()) return v;
    auto x = arithmeticNumber(v);
    if (!x) return fail(ErrorValue::Value);
    return finite(*x / 100);
}

Scalar Evaluator::arithmetic(const Node& n, uint32_t i, uint32_t j) {
    Scalar a = operand(n, 0, i, j);
    if (a.isError()) return a;
    Scalar b = operand(n, 1, i, j);
    if (b.isError()) return b;
    auto x = numberOf(a);
    auto y = numberOf(b);
    if (!x || !y) return fail(ErrorValue::Value);
    switch (n.op) {
    case Op::Add: return finite(*x + *y);
    case Op::Subtract: return finite(*x - *y);
    case Op::Multiply: return finite(*x * *y);
    case Op::Divide:
        if (*y == 0) return fail(ErrorValue::Div0);
        return finite(*x / *y);
    case Op::Power:
        if (*x == 0 && *y == 0) return fail(ErrorValue::Num);
        if (*x == 0 && *y < 0) return fail(ErrorValue::Div0);
        return finite(std::pow(*x, *y));
    default: return fail(ErrorValue::Value);
    }
}

Scalar Evaluator::concat(const Node& n, uint32_t i, uint32_t j) {
    Scalar a = textOperand(n, 0, i, j);
    if (a.isError()) return a;
    Scalar b = textOperand(n, 1, i, j);
    if (b.isError()) return b;
    size_t len = a.text().size() + b.text().size();
    if (len > maxTextLength) return fail(ErrorValue::Value);
    if (a.text().empty()) return b;
    if (b.text().empty()) return a;
    char16_t* out = arena_.allocate(len);
    std::memcpy(out, a.text().data(), a.text().size() * sizeof(char16_t));
    std::memcpy(out + a.text().size(), b.text().data(), b.text().size() * sizeof(char16_t));
    return Scalar::ofText({out, len});
}

Scalar Evaluator::comparison(const Node& n, uint32_t i, uint32_t j) {
    Scalar a = operand(n, 0, i, j);
    if (a.isError()) return a;
    Scalar b = operand(n, 1, i, j);
    if (b.isError()) return b;
    int c = compare(a, b);
    switch (n.op) {
    case Op::Equal: return Scalar::ofBoolean(c == 0);
    case Op::NotEqual: return Scalar::ofBoolean(c != 0);
    case Op::Less: return Scalar::ofBoolean(c < 0);
    case Op::Greater: return Scalar::ofBoolean(c > 0);
    case Op::LessEqual: return Scalar::ofBoolean(c <= 0);
    case Op::GreaterEqual: return Scalar::ofBoolean(c >= 0);
    default: return fail(ErrorValue::Value);
    }
}

// Only the condition and the branch taken are evaluated.
Scalar Evaluator::ifFunction(const Node& n, uint32_t i, uint32_t j) {
    Scalar c = operand(n, 0, i, j);
    if (c.isError()) return c;
    auto truth = truthOf(c);
    if (!truth) return fail(ErrorValue::Value);
    if (*truth) return operand(n, 1, i, j);
    if (n.count < 3) return Scalar::ofBoolean(false);
    return operand(n, 2, i, j);
}

Scalar Evaluator::trimFunction(const Node& n, uint32_t i, uint32_t j) {
    Scalar v = textOperand(n, 0, i, j);
    if (v.isError()) return v;
    return Scalar::ofText(trim(v.text(), arena_));
}

Scalar Evaluator::substituteFunction(const Node& n, uint32_t i, uint32_t j, bool lengthOnly) {
    Scalar text = textOperand(n, 0, i, j);
    if (text.isError()) return text;
    Scalar from = textOperand(n, 1, i, j);
    if (from.isError()) return from;
    Scalar to = textOperand(n, 2, i, j);
    if (to.isError()) return to;
    uint64_t instance = 0;
    if (n.count > 3) {
        Scalar v = operand(n, 3, i, j);
        if (v.isError()) return v;
        auto x = arithmeticNumber(v);
        if (!x || *x < 1) return fail(ErrorValue::Value);
        // Past any text's length it simply matches nothing.
        instance = *x >= 1e15 ? uint64_t(1e15) : static_cast<uint64_t>(*x);
    }
    if (lengthOnly) {
        auto len = substitutedLength(text.text(), from.text(), to.text(), instance);
        if (!len) return fail(ErrorValue::Value);
        return Scalar::ofNumber(static_cast<double>(*len));
    }
    auto out = substitute(text.text(), from.text(), to.text(), instance, arena_);
    if (!out) return fail(ErrorValue::Value);
    return Scalar::ofText(*out);
}

Scalar Evaluator::isErrorFunction(const Node& n, uint32_t i, uint32_t j) {
    return Scalar::ofBoolean(operand(n, 0, i, j).isError());
}

// A SUM's value never depends on the position it is asked for, so it is
// computed once.
Scalar Evaluator::sum(uint32_t id) {
    NodeState& st = state_[id];
    if (st.known) return st.value;
    const Node& n = ast_.nodes[id];
    SumReducer r;
    for (uint32_t k = 0; k < n.count && !r.failed; ++k) {
        uint32_t a = ast_.child(n, k);
        const Node& m = ast_.nodes[a];
        if (m.rows != 1 || m.cols != 1) {
            walk(a, r);
            continue;
        }
        ScratchArena::Mark mark = arena_.mark();
        Scalar v = eval(a, 0, 0);
        if (m.op == Op::Ref || v.kind() == Scalar::Kind::Empty) {
            // A reference counts its numbers only, like an array.
            r.add(v, 1);
        } else if (v.isError()) {
            r.add(v, 1);
        } else if (auto x = arithmeticNumber(v)) {
            // A direct argument: TRUE is 1 and "2" is 2.
            r.add(Scalar::ofNumber(*x), 1);
        } else {
            r.add(fail(ErrorValue::Value), 1);
        }
        rewind(mark);
    }
    NodeState& done = state_[id];
    done.value = r.failed ? fail(r.error) : finite(r.total);
    done.known = true;
    return done.value;
}

// Appends the array references under `id` that an element-wise walk of it
// reads (those inside a SUM belong to that SUM). False when one of them is
// not exactly rows x cols, which rules out the sparse walk.
bool Evaluator::collectRefs(uint32_t id, uint32_t rows, uint32_t cols, std::vector<uint32_t>& refs,
                            std::vector<bool>& seen) const {
    if (seen[id]) return true;
    seen[id] = true;
    const Node& n = ast_.nodes[id];
    if (n.rows == 1 && n.cols == 1) return true;
    if (n.op == Op::Ref) {
        if (n.rows != rows || n.cols != cols) return false;
        refs.push_back(id);
        return true;
    }
    for (uint32_t k = 0; k < n.count; ++k) {
        if (!collectRefs(ast_.child(n, k), rows, cols, refs, seen)) return false;
    }
    return true;
}

template <class Reducer> void Evaluator::walk(uint32_t id, Reducer& r) {
    const Node& n = ast_.nodes[id];
    std::vector<uint32_t> refs;
    std::vector<bool> seen(ast_.nodes.size());
    if (collectRefs(id, n.rows, n.cols, refs, seen) && !refs.empty()) {
        walkSparse(id, refs, r);
    } else {
        walkDense(id, r);
    }
}

template <class Reducer> void Evaluator::walkSparse(uint32_t id, const std::vector<uint32_t>& refs, Reducer& r) {
    const Node& n = ast_.nodes[id];
    const uint64_t total = uint64_t(n.rows) * n.cols;

    // References to the same cells share one cursor.
    struct Group {
        AreaCursor cursor;
        std::vector<uint32_t> nodes;
        const SheetModel* sheet;
        Area area;
    };
    std::vector<Group> groups;
    // A reference can also be read by an enclosing SUM's walk, which gets its
    // binding back afterwards.
    std::vector<std::pair<bool, const Cell*>> saved;
    for (uint32_t ref : refs) {
        const Node& m = ast_.nodes[ref];
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& x) { return x.sheet == m.sheet && x.area == m.area; });
        if (g == groups.end()) {
            groups.push_back(Group{AreaCursor(*m.sheet, m.area), {}, m.sheet, m.area});
            g = groups.end() - 1;
        }
        g->nodes.push_back(ref);
        saved.emplace_back(state_[ref].bound, state_[ref].cell);
        state_[ref].bound = true;
        state_[ref].cell = nullptr;
    }

    ScratchArena::Mark base = arena_.mark();
    nextElement();
    const Scalar empty = eval(id, 0, 0);
    ScratchArena::Mark element = arena_.mark();

    uint64_t expected = 0;
    bool go = true;
    while (go) {
        const AreaCursor* lead = nullptr;
        for (const Group& g : groups) {
            if (g.cursor.cell() && (!lead || g.cursor.position() < lead->position())) lead = &g.cursor;
        }
        if (!lead) break;
        const uint64_t p = lead->position();
        const uint32_t i = lead->row(), j = lead->col();
        if (p > expected && !(go = r.add(empty, p - expected))) break;
        for (const Group& g : groups) {
            const Cell* c = g.cursor.cell() && g.cursor.position() == p ? g.cursor.cell() : nullptr;
            for (uint32_t ref : g.nodes)
                state_[ref].cell = c;
        }
        nextElement();
        go = r.add(eval(id, i, j), 1);
        rewind(element);
        for (Group& g : groups) {
            if (g.cursor.cell() && g.cursor.position() == p) g.cursor.next();
        }
        expected = p + 1;
    }
    if (go && expected < total) r.add(empty, total - expected);

    for (size_t k = refs.size(); k-- > 0;) {
        state_[refs[k]].bound = saved[k].first;
        state_[refs[k]].cell = saved[k].second;
    }
    rewind(base);
}

template <class Reducer> void Evaluator::walkDense(uint32_t id, Reducer& r) {
    const Node& n = ast_.nodes[id];
    if (uint64_t(n.rows) * n.cols > maxDensePositions) {
        r.add(fail(ErrorValue::Value), 1);
        return;
    }
    ScratchArena::Mark mark = arena_.mark();
    for (uint32_t i = 0; i < n.rows; ++i) {
        for (uint32_t j = 0; j < n.cols; ++j) {
            nextElement();
            bool go = r.add(eval(id, i, j), 1);
            rewind(mark);
            if (!go) return;
        }
    }
}

} // namespace host::embedded::formula

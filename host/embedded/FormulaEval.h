#pragma once
// Evaluates a parsed formula as an array formula.
//
// Nothing array-sized is ever built. Each node is evaluated one element at a
// time at a position (i, j) of its shape; operands broadcast as in Excel (a
// single row or column repeats, positions beyond a smaller array are #N/A).
// SUM walks its argument's positions. When every array reference under it has
// the argument's own shape, it visits only the positions where one of those
// references holds a cell, in row-major order, and evaluates the argument
// once more with every reference empty to stand for all the other positions.
// Otherwise it visits every position, up to a limit beyond which it gives
// #VALUE! rather than run for minutes.
#include "host/embedded/FormulaAst.h"
#include "host/embedded/FormulaScalar.h"
#include "host/embedded/ScratchArena.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace host::embedded::formula {

class Evaluator {
public:
    Evaluator(const WorkbookModel& book, const Ast& ast);

    // The formula's value; for an array, its top-left element. A text result
    // stays valid until the evaluator is gone.
    Scalar evaluate();

private:
    struct NodeState {
        const Cell* cell = nullptr; // a reference's cell, when bound or looked up
        bool bound = false;         // a SUM walk supplies `cell`
        bool known = false;         // `cell` (1x1 reference) or `value` (SUM) is computed
        bool shared = false;        // several parents: `value` is kept per element
        uint64_t generation = 0;    // the element `value` belongs to, when shared
        Scalar value;
    };

    // A new element: values kept for the last one are stale. Every rewind of
    // the arena starts one too, as kept texts may live in what it drops.
    void nextElement() { ++generation_; }
    void rewind(ScratchArena::Mark m) {
        arena_.rewind(m);
        ++generation_;
    }

    Scalar eval(uint32_t id, uint32_t i, uint32_t j);
    Scalar compute(uint32_t id, uint32_t i, uint32_t j);
    Scalar operand(const Node& n, uint32_t k, uint32_t i, uint32_t j);
    Scalar textOperand(const Node& n, uint32_t k, uint32_t i, uint32_t j);
    std::u16string_view numberTextOf(double n);
    Scalar lengthOf(uint32_t id, uint32_t i, uint32_t j);

    const Cell* cellAt(uint32_t id, uint32_t i, uint32_t j);
    Scalar cellValue(const Cell* c) const;

    Scalar negate(const Node& n, uint32_t i, uint32_t j);
    Scalar percent(const Node& n, uint32_t i, uint32_t j);
    Scalar arithmetic(const Node& n, uint32_t i, uint32_t j);
    Scalar concat(const Node& n, uint32_t i, uint32_t j);
    Scalar comparison(const Node& n, uint32_t i, uint32_t j);
    Scalar ifFunction(const Node& n, uint32_t i, uint32_t j);
    Scalar trimFunction(const Node& n, uint32_t i, uint32_t j);
    Scalar substituteFunction(const Node& n, uint32_t i, uint32_t j, bool lengthOnly);
    Scalar isErrorFunction(const Node& n, uint32_t i, uint32_t j);

    Scalar sum(uint32_t id);
    bool collectRefs(uint32_t id, uint32_t rows, uint32_t cols, std::vector<uint32_t>& refs,
                     std::vector<bool>& seen) const;
    template <class Reducer> void walk(uint32_t id, Reducer& r);
    template <class Reducer> void walkSparse(uint32_t id, const std::vector<uint32_t>& refs, Reducer& r);
    template <class Reducer> void walkDense(uint32_t id, Reducer& r);

    const WorkbookModel& book_;
    const Ast& ast_;
    std::vector<NodeState> state_;
    ScratchArena arena_;
    uint64_t generation_ = 1;
    // The last number written as text: the functions of one element often
    // convert the same cell's number one after another.
    uint64_t lastNumber_ = 0;
    size_t lastNumberLength_ = 0;
    char16_t lastNumberText_[32];
};

} // namespace host::embedded::formula

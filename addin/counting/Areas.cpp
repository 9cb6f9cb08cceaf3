#include "addin/counting/Areas.h"

#include "addin/counting/Formulas.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace addin {

namespace {

// The largest sheet Excel has: 1,048,576 rows by 16,384 columns (XFD).
constexpr int64_t lastRow = 1048576;
constexpr int64_t lastColumn = 16384;

struct Rect {
    int64_t top, left, bottom, right; // inclusive
};

// One end of an area reference: "$B$2", or only "$B" or "$2" for whole
// columns and rows. 0 stands for the part that is not there.
struct Corner {
    int64_t row = 0, column = 0;
};

std::optional<Corner> readCorner(std::u16string_view t) {
    Corner c;
    size_t i = 0;
    auto dollar = [&] {
        if (i < t.size() && t[i] == u'$') ++i;
    };
    dollar();
    for (; i < t.size() && c.column <= lastColumn; ++i) {
        char16_t u = t[i] >= u'a' && t[i] <= u'z' ? t[i] - (u'a' - u'A') : t[i];
        if (u < u'A' || u > u'Z') break;
        c.column = c.column * 26 + (u - u'A' + 1);
    }
    if (c.column != 0) dollar();
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9' && c.row <= lastRow; ++i)
        c.row = c.row * 10 + (t[i] - u'0');
    if (i != t.size() || c.column > lastColumn || c.row > lastRow || (c.row == 0 && c.column == 0)) return std::nullopt;
    return c;
}

std::optional<Rect> readArea(std::u16string_view t) {
    size_t colon = t.find(u':');
    auto a = readCorner(t.substr(0, colon));
    auto b = colon == t.npos ? a : readCorner(t.substr(colon + 1));
    if (!a || !b) return std::nullopt;
    if (a->column == 0 && b->column == 0 && colon != t.npos) {
        a->column = 1;
        b->column = lastColumn;
    } else if (a->row == 0 && b->row == 0 && colon != t.npos) {
        a->row = 1;
        b->row = lastRow;
    } else if (a->row == 0 || a->column == 0 || b->row == 0 || b->column == 0) {
        return std::nullopt;
    }
    return Rect{std::min(a->row, b->row), std::min(a->column, b->column), std::max(a->row, b->row),
                std::max(a->column, b->column)};
}

std::u16string columnLetters(int64_t column) {
    std::u16string letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char16_t>(u'A' + (column - 1) % 26));
    return letters;
}

std::u16string digits(int64_t n) {
    std::string d = std::to_string(n);
    return std::u16string(d.begin(), d.end());
}

// The address as Range.Address writes it: "$B$2", "$A$1:$C$3", "$A:$B" for
// whole columns, "$1:$2" for whole rows.
std::u16string addressOf(const Rect& r) {
    std::u16string out;
    bool wholeColumns = r.top == 1 && r.bottom == lastRow;
    bool wholeRows = r.left == 1 && r.right == lastColumn;
    auto part = [&](int64_t row, int64_t column) {
        if (!wholeRows) out += u'$' + columnLetters(column);
        if (!wholeColumns || wholeRows) out += u'$' + digits(row);
    };
    part(r.top, r.left);
    if (r.top != r.bottom || r.left != r.right || wholeColumns || wholeRows) {
        out += u':';
        part(r.bottom, r.right);
    }
    return out;
}

// How many areas cover each column, over the columns cut into stretches at
// every area's edges. A node's figures include the areas that cover all of
// it; those of its ancestors are added on the way down.
class Coverage {
public:
    explicit Coverage(size_t stretches)
        : size_(stretches), add_(4 * stretches), min_(4 * stretches), max_(4 * stretches) {}

    void change(size_t first, size_t last, int delta) { change(1, 0, size_ - 1, first, last, delta); }
    bool overlapped() const { return max_[1] > 1; }

    // The runs of covered stretches within [first, last], in order.
    std::vector<std::pair<size_t, size_t>> runs(size_t first, size_t last) const {
        std::vector<std::pair<size_t, size_t>> out;
        collect(1, 0, size_ - 1, first, last, 0, out);
        return out;
    }

private:
    void change(size_t node, size_t lo, size_t hi, size_t first, size_t last, int delta) {
        if (last < lo || hi < first) return;
        if (first <= lo && hi <= last) {
            add_[node] += delta;
            min_[node] += delta;
            max_[node] += delta;
            return;
        }
        size_t mid = (lo + hi) / 2;
        change(2 * node, lo, mid, first, last, delta);
        change(2 * node + 1, mid + 1, hi, first, last, delta);
        min_[node] = add_[node] + std::min(min_[2 * node], min_[2 * node + 1]);
        max_[node] = add_[node] + std::max(max_[2 * node], max_[2 * node + 1]);
    }

    void collect(size_t node, size_t lo, size_t hi, size_t first, size_t last, int above,
                 std::vector<std::pair<size_t, size_t>>& out) const {
        if (last < lo || hi < first || max_[node] + above == 0) return;
        if (min_[node] + above > 0) {
            size_t from = std::max(lo, first), to = std::min(hi, last);
            if (!out.empty() && out.back().second + 1 == from) {
                out.back().second = to;
            } else {
                out.emplace_back(from, to);
            }
            return;
        }
        size_t mid = (lo + hi) / 2;
        collect(2 * node, lo, mid, first, last, above + add_[node], out);
        collect(2 * node + 1, mid + 1, hi, first, last, above + add_[node], out);
    }

    size_t size_;
    std::vector<int> add_, min_, max_;
};

struct Edge {
    int64_t row; // where the area starts covering, or the row after its last
    size_t first, last;
    int delta;
};

// The union of the areas as rectangles that do not overlap; nullopt when
// the areas themselves overlap nowhere.
std::optional<std::vector<Rect>> cutOverlaps(const std::vector<Rect>& areas) {
    std::vector<int64_t> cuts;
    for (const Rect& a : areas) {
        cuts.push_back(a.left);
        cuts.push_back(a.right + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    auto stretch = [&](int64_t column) {
        return size_t(std::lower_bound(cuts.begin(), cuts.end(), column) - cuts.begin());
    };
    const size_t stretches = cuts.size() - 1;

    std::vector<Edge> edges;
    for (const Rect& a : areas) {
        size_t first = stretch(a.left), last = stretch(a.right + 1) - 1;
        edges.push_back({a.top, first, last, +1});
        edges.push_back({a.bottom + 1, first, last, -1});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return x.row < y.row; });

    // Down the rows: the runs of covered stretches open now, each with the
    // row it opened at. A run that changes closes as a piece.
    Coverage coverage(stretches);
    struct Run {
        size_t last;
        int64_t top;
    };
    std::map<size_t, Run> open; // by first stretch
    std::vector<Rect> pieces;
    bool overlapped = false;
    for (size_t e = 0; e < edges.size();) {
        const int64_t row = edges[e].row;
        // The stretches whose run may change: those an edge covers and
        // their neighbours, which it may join.
        std::vector<std::pair<size_t, size_t>> dirty;
        for (; e < edges.size() && edges[e].row == row; ++e) {
            coverage.change(edges[e].first, edges[e].last, edges[e].delta);
            dirty.emplace_back(edges[e].first == 0 ? 0 : edges[e].first - 1,
                               std::min(edges[e].last + 1, stretches - 1));
        }
        overlapped = overlapped || coverage.overlapped();
        std::sort(dirty.begin(), dirty.end());
        for (size_t d = 0; d < dirty.size();) {
            size_t lo = dirty[d].first, hi = dirty[d].second;
            ++d;
            // Widen to whole open runs, and to the next dirty stretch they reach.
            auto from = open.upper_bound(lo);
            if (from != open.begin() && std::prev(from)->second.last >= lo) --from;
            if (from != open.end()) lo = std::min(lo, from->first);
            auto to = from;
            for (;;) {
                for (; to != open.end() && to->first <= hi; ++to)
                    hi = std::max(hi, to->second.last);
                if (d == dirty.size() || dirty[d].first > hi + 1) break;
                hi = std::max(hi, dirty[d++].second);
            }
            // Both in column order: a run found again stays open.
            auto now = coverage.runs(lo, hi);
            auto k = now.begin();
            for (auto it = from; it != to;) {
                auto [first, run] = *it;
                while (k != now.end() && k->first < first)
                    ++k;
                if (k != now.end() && *k == std::make_pair(first, run.last)) {
                    ++it;
                    continue;
                }
                pieces.push_back({run.top, cuts[first], row - 1, cuts[run.last + 1] - 1});
                it = open.erase(it);
            }
            for (auto [first, last] : now)
                open.try_emplace(first, Run{last, row});
        }
    }
    if (!overlapped) return std::nullopt;
    std::sort(pieces.begin(), pieces.end(),
              [](const Rect& x, const Rect& y) { return std::tie(x.top, x.left) < std::tie(y.top, y.left); });
    return pieces;
}

} // namespace

std::vector<std::u16string> disjointAreas(std::u16string_view address) {
    std::vector<std::u16string> written = addressAreas(address);
    if (written.size() < 2) return written;
    std::vector<Rect> areas;
    for (const auto& text : written) {
        auto a = readArea(text);
        if (!a) return written;
        areas.push_back(*a);
    }
    auto pieces = cutOverlaps(areas);
    if (!pieces) return written;
    std::vector<std::u16string> out;
    for (const Rect& p : *pieces)
        out.push_back(addressOf(p));
    return out;
}

} // namespace addin

#include "analysis/fit_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace fitengine {

namespace {

// Grid points of the τ without bounds of their own, by how many there are:
// the search tries every increasing set, C(G, k) of them.
constexpr int kCommonGrid[] = {0, 64, 40, 24};
// Grid points of a τ within the user's bounds, and of β.
constexpr int kBoundedGrid = 8;
constexpr int kBetaGrid = 5;
// The β grid lies where stretched decays usually are, when the range allows.
constexpr double kBetaGridLower = 0.25;
constexpr double kBetaGridUpper = 1.2;

using Small = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, kMaxFitComponents + 1,
                            kMaxFitComponents + 1>;
using SmallVector = Eigen::Matrix<double, Eigen::Dynamic, 1, 0, kMaxFitComponents + 1, 1>;

// The solution x of normal·x = rhs for a normal matrix (symmetric,
// positive semi-definite) of the grid's few coefficients, by a Cholesky
// decomposition that takes the largest remaining diagonal first and stops
// where what remains is rounding (a column that the others take up, as the
// decays of two neighbouring τ nearly are): those coefficients are zero,
// and the others the least squares solution of the columns that count.
SmallVector SolveNormal(Small normal, SmallVector rhs) {
    const Eigen::Index size = normal.rows();
    std::array<Eigen::Index, kMaxFitComponents + 1> order{};
    for (Eigen::Index i = 0; i < size; ++i) {
        order[static_cast<std::size_t>(i)] = i;
    }
    const double threshold = normal.diagonal().maxCoeff() * static_cast<double>(size) *
                             std::numeric_limits<double>::epsilon();
    Eigen::Index rank = 0;
    for (; rank < size; ++rank) {
        Eigen::Index pivot = rank;
        normal.diagonal().tail(size - rank).maxCoeff(&pivot);
        pivot += rank;
        if (!(normal(pivot, pivot) > threshold)) {
            break;
        }
        normal.row(rank).swap(normal.row(pivot));
        normal.col(rank).swap(normal.col(pivot));
        std::swap(rhs[rank], rhs[pivot]);
        std::swap(order[static_cast<std::size_t>(rank)], order[static_cast<std::size_t>(pivot)]);
        const double root = std::sqrt(normal(rank, rank));
        normal(rank, rank) = root;
        const Eigen::Index rest = size - rank - 1;
        normal.col(rank).tail(rest) /= root;
        // Both triangles, as the next pivot swaps rows and columns.
        normal.bottomRightCorner(rest, rest).noalias() -=
            normal.col(rank).tail(rest) * normal.col(rank).tail(rest).transpose();
    }
    const auto lower = normal.topLeftCorner(rank, rank).template triangularView<Eigen::Lower>();
    SmallVector solved = lower.solve(rhs.head(rank));
    lower.transpose().solveInPlace(solved);
    SmallVector x = SmallVector::Zero(size);
    for (Eigen::Index i = 0; i < rank; ++i) {
        x[order[static_cast<std::size_t>(i)]] = solved[i];
    }
    return x;
}

// count points spread evenly from lower to upper, both ends included.
std::vector<double> EndToEnd(double lower, double upper, int count) {
    std::vector<double> points(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
        points[static_cast<std::size_t>(j)] =
            count == 1 ? (lower + upper) / 2 : lower + (upper - lower) * j / (count - 1);
    }
    return points;
}

// count points at the middles of count equal cells from lower to upper.
std::vector<double> CellMiddles(double lower, double upper, int count) {
    std::vector<double> points(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
        points[static_cast<std::size_t>(j)] = lower + (upper - lower) * (j + 0.5) / count;
    }
    return points;
}

// A free τ or β as the grid sees it: its logarithmic grid, and where its
// decays start among the basis columns.
struct GridName {
    std::string name;
    bool common = false;  // on the grid of the τ without bounds of their own
    std::vector<double> values;
    int firstColumn = 0;
};

// One set of the grid and its residual sum over the curves.
struct Candidate {
    double rss = 0.0;
    int beta = 0;
    std::array<int, kMaxFitComponents> index{};
};

// What one curve contributes for one β: the Gram matrix of its basis (the
// constant, the fixed τ's decays, the grid's decays), weighted.
struct CurveGram {
    MatrixXd gram;
    VectorXd projection;
    double total = 0.0;
    std::vector<int> componentColumn;  // per component with a fixed τ, else -1
};

class GridSearch {
public:
    explicit GridSearch(const Problem& problem) : m_problem(problem) {
        const std::vector<const Slot*> slots = FreeNames();
        int common = 0;
        for (const Slot* slot : slots) {
            common += !slot->isBeta && !slot->lowerIsUsers && !slot->upperIsUsers;
        }
        int column = 1 + FixedTauCount();
        for (const Slot* slot : slots) {
            GridName name;
            name.name = slot->name;
            if (slot->isBeta) {
                const double lower = std::max(slot->lower, std::log(kBetaGridLower));
                const double upper = std::min(slot->upper, std::log(kBetaGridUpper));
                name.values = lower < upper ? CellMiddles(lower, upper, kBetaGrid)
                                            : CellMiddles(slot->lower, slot->upper, kBetaGrid);
                m_beta = name;
                continue;
            }
            name.common = !slot->lowerIsUsers && !slot->upperIsUsers;
            if (name.common) {
                name.values = EndToEnd(problem.gridLower, problem.gridUpper, kCommonGrid[common]);
                if (m_commonColumn < 0) {
                    m_commonColumn = column;
                    column += static_cast<int>(name.values.size());
                }
                name.firstColumn = m_commonColumn;
            } else {
                name.values = CellMiddles(slot->lower, slot->upper, kBoundedGrid);
                name.firstColumn = column;
                column += static_cast<int>(name.values.size());
            }
            m_taus.push_back(name);
        }
        m_columns = column;
    }

    std::vector<VectorXd> Starts(int count) {
        const int betas = m_beta ? static_cast<int>(m_beta->values.size()) : 1;
        for (int b = 0; b < betas; ++b) {
            const double beta = m_beta ? std::exp(m_beta->values[static_cast<std::size_t>(b)])
                                       : m_problem.curves.front().beta.fixed;
            m_grams.clear();
            for (const ScaledCurve& curve : m_problem.curves) {
                m_grams.push_back(Gram(curve, beta));
            }
            Candidate candidate;
            candidate.beta = b;
            Walk(0, -1, candidate);
        }
        std::sort(m_candidates.begin(), m_candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.rss < b.rss; });
        std::vector<const Candidate*> chosen;
        for (const Candidate& candidate : m_candidates) {
            if (static_cast<int>(chosen.size()) == count) {
                break;
            }
            if (std::none_of(chosen.begin(), chosen.end(),
                             [&](const Candidate* c) { return Neighbours(*c, candidate); })) {
                chosen.push_back(&candidate);
            }
        }
        std::vector<VectorXd> starts;
        for (const Candidate* candidate : chosen) {
            starts.push_back(Variables(*candidate));
        }
        return starts;
    }

private:
    // The free τ and β by name, each once, in the order of the slots.
    std::vector<const Slot*> FreeNames() const {
        std::vector<const Slot*> names;
        for (const Slot& slot : m_problem.slots) {
            if (std::none_of(names.begin(), names.end(),
                             [&](const Slot* s) { return s->name == slot.name; })) {
                names.push_back(&slot);
            }
        }
        return names;
    }

    int FixedTauCount() const {
        const auto& taus = m_problem.curves.front().taus;
        return static_cast<int>(
            std::count_if(taus.begin(), taus.end(), [](const Source& s) { return s.IsFixed(); }));
    }

    CurveGram Gram(const ScaledCurve& curve, double beta) const {
        CurveGram result;
        MatrixXd basis(curve.u.size(), m_columns);
        basis.col(0).setOnes();
        int column = 1;
        for (const Source& tau : curve.taus) {
            if (tau.IsFixed()) {
                result.componentColumn.push_back(column);
                basis.col(column++) = DecayColumn(curve, tau.fixed, beta);
            } else {
                result.componentColumn.push_back(-1);
            }
        }
        for (const GridName& name : m_taus) {
            for (std::size_t j = 0; j < name.values.size(); ++j) {
                basis.col(name.firstColumn + static_cast<int>(j)) =
                    DecayColumn(curve, std::exp(name.values[j]), beta);
            }
        }
        const VectorXd w2 = curve.w.cwiseAbs2();
        result.gram = basis.transpose() * w2.asDiagonal() * basis;
        result.projection = basis.transpose() * w2.cwiseProduct(curve.y);
        result.total = w2.dot(curve.y.cwiseAbs2());
        return result;
    }

    // Visits every set of grid indices for the free τ from the nth on; the
    // τ on the common grid increase.
    void Walk(std::size_t nth, int lastCommon, Candidate& candidate) {
        if (nth == m_taus.size()) {
            Evaluate(candidate);
            return;
        }
        const GridName& name = m_taus[nth];
        const int size = static_cast<int>(name.values.size());
        for (int j = name.common ? lastCommon + 1 : 0; j < size; ++j) {
            candidate.index[nth] = j;
            Walk(nth + 1, name.common ? j : lastCommon, candidate);
        }
    }

    void Evaluate(Candidate candidate) {
        double rss = 0.0;
        for (std::size_t d = 0; d < m_problem.curves.size(); ++d) {
            rss += CurveRss(m_problem.curves[d], m_grams[d], candidate);
        }
        if (std::isfinite(rss)) {
            candidate.rss = rss;
            m_candidates.push_back(candidate);
        }
    }

    // The least residual sum of one curve for the set: the free linear
    // parameters solved with the fixed ones in place.
    double CurveRss(const ScaledCurve& curve, const CurveGram& gram,
                    const Candidate& candidate) const {
        const int k = m_problem.components;
        std::array<int, kMaxFitComponents + 1> columns{};
        std::array<const Source*, kMaxFitComponents + 1> sources{};
        columns[0] = 0;
        sources[0] = &curve.offset;
        std::size_t free = 0;
        for (int i = 0; i < k; ++i) {
            const auto ui = static_cast<std::size_t>(i);
            const int fixedColumn = gram.componentColumn[ui];
            columns[ui + 1] =
                fixedColumn >= 0 ? fixedColumn : m_taus[free].firstColumn + candidate.index[free];
            free += fixedColumn < 0;
            sources[ui + 1] = &curve.amplitudes[ui];
        }
        const int size = k + 1;
        Small normal(size, size);
        SmallVector rhs(size);
        for (int r = 0; r < size; ++r) {
            rhs[r] = gram.projection[columns[static_cast<std::size_t>(r)]];
            for (int c = 0; c < size; ++c) {
                normal(r, c) = gram.gram(columns[static_cast<std::size_t>(r)],
                                         columns[static_cast<std::size_t>(c)]);
            }
        }
        // The coefficients: fixed ones as given, the free ones solved.
        SmallVector a = SmallVector::Zero(size);
        std::array<int, kMaxFitComponents + 1> freeRows{};
        int freeCount = 0;
        for (int r = 0; r < size; ++r) {
            const Source& s = *sources[static_cast<std::size_t>(r)];
            if (s.IsFixed()) {
                a[r] = s.fixed;
            } else {
                freeRows[static_cast<std::size_t>(freeCount++)] = r;
            }
        }
        if (freeCount > 0) {
            Small freeNormal(freeCount, freeCount);
            SmallVector freeRhs(freeCount);
            for (int r = 0; r < freeCount; ++r) {
                const int row = freeRows[static_cast<std::size_t>(r)];
                freeRhs[r] = rhs[row] - normal.row(row).dot(a);
                for (int c = 0; c < freeCount; ++c) {
                    freeNormal(r, c) = normal(row, freeRows[static_cast<std::size_t>(c)]);
                }
            }
            const SmallVector solved = SolveNormal(freeNormal, freeRhs);
            for (int r = 0; r < freeCount; ++r) {
                a[freeRows[static_cast<std::size_t>(r)]] = solved[r];
            }
        }
        return gram.total - 2 * a.dot(rhs) + a.dot(normal * a);
    }

    static bool Neighbours(const Candidate& a, const Candidate& b) {
        for (std::size_t i = 0; i < a.index.size(); ++i) {
            if (std::abs(a.index[i] - b.index[i]) > 1) {
                return false;
            }
        }
        return std::abs(a.beta - b.beta) <= 1;
    }

    VectorXd Variables(const Candidate& candidate) const {
        VectorXd x(static_cast<Eigen::Index>(m_problem.slots.size()));
        for (std::size_t s = 0; s < m_problem.slots.size(); ++s) {
            const Slot& slot = m_problem.slots[s];
            double logValue = 0.0;
            if (slot.isBeta) {
                logValue = m_beta->values[static_cast<std::size_t>(candidate.beta)];
            } else {
                for (std::size_t n = 0; n < m_taus.size(); ++n) {
                    if (m_taus[n].name == slot.name) {
                        logValue = m_taus[n].values[static_cast<std::size_t>(candidate.index[n])];
                    }
                }
            }
            x[static_cast<Eigen::Index>(s)] = slot.VariableOf(logValue);
        }
        return x;
    }

    const Problem& m_problem;
    std::vector<GridName> m_taus;
    std::optional<GridName> m_beta;
    int m_commonColumn = -1;
    int m_columns = 1;
    std::vector<CurveGram> m_grams;
    std::vector<Candidate> m_candidates;
};

}  // namespace

std::vector<VectorXd> GridStarts(const Problem& problem, int count) {
    return GridSearch(problem).Starts(count);
}

}  // namespace fitengine

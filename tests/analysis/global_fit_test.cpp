// Fits of several curves: documents fitted together with shared time
// constants (their covariance against a dense computation of the whole),
// each average of a document on its own, and the stretched exponential.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <random>

#include "analysis/fit_document.h"
#include "analysis/fit_weights.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

using analysistest::Decay;

// Three documents of one light-response series: the same two τ, different
// amplitudes and offsets.
class GlobalFit : public ::testing::Test {
protected:
    // Seeds 40, 41 and 42 give each document its own noise. The raw pointers stay valid while docs
    // grows, because the vector moves the unique_ptrs and not the documents they own.
    GlobalFit() {
        const Decay decays[] = {
            {0.05, {0.6, 0.2}, kTaus}, {0.10, {0.3, 0.5}, kTaus}, {0.00, {0.9, 0.1}, kTaus}};
        unsigned seed = 40;
        for (const Decay& decay : decays) {
            truths.push_back(decay);
            docs.push_back(analysistest::DecayDocument(decay, 0.01, seed++));
            pointers.push_back(docs.back().get());
        }
    }

    // In ascending order, since the tests compare components[i] of a fit with taus[i]: tau1 is the
    // 200 and tau2 the 5000.
    static constexpr std::initializer_list<double> kTaus = {200.0, 5000.0};
    // truths, docs, pointers and names run in parallel: index d means the same document in all
    // four, and "[d+1]" is its suffix in the covariance.
    std::vector<Decay> truths;
    std::vector<std::unique_ptr<CWQDDoc>> docs;
    // Borrowed from docs, which must outlive every use of them.
    std::vector<const CWQDDoc*> pointers;
    const std::vector<std::string> names{"a.wqd", "b.wqd", "c.wqd"};
};

TEST_F(GlobalFit, SharedTausAreMeasuredBetterThanByAnyDocumentAlone) {
    // With no list of shared parameters given, both τ come out shared, as the names of the
    // covariance at the end of this test confirm.
    const GlobalFitOutcome outcome = FitDocuments(pointers, names, {2, {}});
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    // The leading :: is needed because the fixture of the same name hides the fit's type inside
    // these tests.
    const ::GlobalFit& global = outcome.fit;
    ASSERT_EQ(global.curves.size(), 3u);
    // Three documents of 250 points each, all inside the default window.
    EXPECT_EQ(global.points, 750);
    // Each document brings its own c, A1 and A2, and the two τ count once: 9 + 2 = 11. With
    // nothing shared it would be 15.
    EXPECT_EQ(global.parameters, 3 * 3 + 2);
    for (std::size_t i = 0; i < 2; ++i) {
        const FitValue& tau = global.curves[0].components[i].tau;
        EXPECT_NEAR(tau.value, truths[0].taus[i], 3 * tau.standardError) << i;
        for (std::size_t d = 0; d < 3; ++d) {
            // One τ in all, each document its own amplitude.
            EXPECT_EQ(global.curves[d].components[i].tau.value, tau.value);
            // A reported amplitude is the height at the first time, 10 µs, and not at zero. For
            // the first document A1 is therefore expected near 0.6·exp(−10/200) = 0.571 rather
            // than 0.6.
            const FitValue& a = global.curves[d].components[i].amplitude;
            EXPECT_NEAR(a.value, truths[d].amplitudes[i] * std::exp(-10.0 / truths[d].taus[i]),
                        3 * a.standardError)
                << d << " A" << i + 1;
            const ExpFitOutcome alone = FitDocument(*docs[d], {2, {}});
            ASSERT_TRUE(alone.Ok()) << names[d] << ": " << alone.error;
            // The reference is the same model fitted to one document, so the smaller error comes
            // from the points the documents pool for the shared τ.
            EXPECT_LT(tau.standardError, alone.fit.components[i].tau.standardError)
                << names[d] << " tau" << i + 1;
        }
    }
    // The covariance of the whole names each document's own parameters.
    EXPECT_EQ(global.covariance.names,
              (std::vector<std::string>{"c[1]", "A1[1]", "A2[1]", "c[2]", "A1[2]", "A2[2]", "c[3]",
                                        "A1[3]", "A2[3]", "tau1", "tau2"}));
}

TEST_F(GlobalFit, SharesWhatIsAskedAndNamesTheDocumentARefusalIsAbout) {
    // τ2 shared, τ1 each document's own: four τ in all.
    const GlobalFitOutcome outcome = FitDocuments(pointers, names, {2, {}}, {"tau2"});
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    // Nine offsets and amplitudes, three τ1 and one τ2 make 13.
    EXPECT_EQ(outcome.fit.parameters, 3 * 3 + 3 + 1);
    // Independent τ1 from differently noisy data differ in their digits, while a shared τ2 is one
    // number copied to each curve, hence the exact comparisons.
    EXPECT_NE(outcome.fit.curves[0].components[0].tau.value,
              outcome.fit.curves[1].components[0].tau.value);
    EXPECT_EQ(outcome.fit.curves[0].components[1].tau.value,
              outcome.fit.curves[2].components[1].tau.value);

    // Flattening only the middle document shows that the refusal carries the name at that
    // document's index, not simply the first name.
    for (int i = 0; i < docs[1]->m_nPoints; ++i) {
        docs[1]->m_dAverage[i] = 0.25;
    }
    EXPECT_EQ(FitDocuments(pointers, names, {2, {}}).error,
              "b.wqd: The data are constant in the chosen window.");
    // The second document is still flat here, yet the reason is about "c": a name that cannot be
    // shared is reported ahead of any trouble with the data.
    EXPECT_EQ(FitDocuments(pointers, names, {2, {}}, {"c"}).error,
              "Only tau, tau1 to tau2 and beta can be shared, not c.");
}

// The Jacobian of a fit of several documents at its optimum, in the
// parameters' own units, from the values the fit reports; the covariance
// s²·(JᵀJ)⁻¹ of all its free parameters from it, taken densely.
struct DenseCovariance {
    // Gives the order of the rows and columns of matrix, taken over from the fit so that both
    // covariances can be compared index by index.
    std::vector<std::string> names;
    Eigen::MatrixXd matrix;
};
// Builds one row per point of every document and one column per free parameter, with analytic
// derivatives at the reported values. It shares only the point selection, the standard errors and
// Evaluate with the fitting code, so the algebra of the covariance is checked independently. Needs
// more points than parameters and no column that is all zero.
DenseCovariance DenseGlobalCovariance(const ::GlobalFit& global,
                                      const std::vector<const CWQDDoc*>& docs,
                                      const FitRequest& request) {
    DenseCovariance dense{global.covariance.names, {}};
    // A name that is not in the list yields the number of names, which equals p below and serves
    // as "no such column".
    const auto column = [&](const std::string& name) {
        return static_cast<Eigen::Index>(std::find(dense.names.begin(), dense.names.end(), name) -
                                         dense.names.begin());
    };
    std::vector<FitPoints> points;
    Eigen::Index rows = 0;
    for (const CWQDDoc* doc : docs) {
        points.push_back(SelectFitPoints(*doc, request.window));
        // These errors are indexed by the document's points, so pairing them with the selected
        // points needs a window that takes in every point, as the default windows used here do.
        if (global.weighted) {
            points.back().sigma = AverageStandardErrors(*doc);
        }
        rows += static_cast<Eigen::Index>(points.back().t.size());
    }
    const auto p = static_cast<Eigen::Index>(dense.names.size());
    // Starts at zero because a document's points do not depend on another document's own
    // parameters; those entries are never set and must stay zero.
    Eigen::MatrixXd jacobian = Eigen::MatrixXd::Zero(rows, p);
    double chi2 = 0.0;
    // Runs on through all documents and is not reset between them, so each document's points fill
    // the next block of rows.
    Eigen::Index row = 0;
    for (std::size_t d = 0; d < docs.size(); ++d) {
        const ExpFit& fit = global.curves[d];
        const std::string own = "[" + std::to_string(d + 1) + "]";
        // The derivative by a parameter into its column: the document's
        // own, or the shared one; none for a held parameter.
        const auto set = [&](Eigen::Index r, const std::string& name, double derivative) {
            // The document's own name is tried first. With only tau2 shared, "tau1[2]" is found
            // for the second document, while "tau2[2]" is not and falls back to "tau2". A held c
            // is found under neither name, so the index stays p and nothing is written.
            const Eigen::Index mine = column(name + own);
            const Eigen::Index index = mine < p ? mine : column(name);
            if (index < p) {
                jacobian(r, index) = derivative;
            }
        };
        // The model behind the derivatives is c + Σ A·exp(−s) with s = (t/τ)^β − (t0/τ)^β. At t =
        // t0, s is 0, which makes A the height of the component at t0.
        const double t0 = fit.amplitudeTime;
        // Used for plain exponentials too, where it has to be 1 so that s becomes (t − t0)/τ.
        const double beta = fit.beta.value;
        for (std::size_t i = 0; i < points[d].t.size(); ++i, ++row) {
            const double t = points[d].t[i];
            const double weight = global.weighted ? 1.0 / points[d].sigma[i] : 1.0;
            // Residual and derivatives carry the same weight 1/σ, so chi2 and the Jacobian belong
            // to the same weighted least squares problem.
            const double r = (points[d].y[i] - fit.Evaluate(t)) * weight;
            chi2 += r * r;
            set(row, "c", weight);
            for (std::size_t k = 0; k < fit.components.size(); ++k) {
                const double a = fit.components[k].amplitude.value;
                const double tau = fit.components[k].tau.value;
                const std::string number = std::to_string(k + 1);
                // With τ = 1000, β = 0.5, t0 = 10 and t = 1000, s is 1 − 0.1 = 0.9 and the decay
                // exp(−0.9) = 0.407. Since ∂s/∂τ = −β·s/τ, the derivative by τ below comes out
                // positive.
                const double s = std::pow(t / tau, beta) - std::pow(t0 / tau, beta);
                const double decay = std::exp(-s);
                set(row, "A" + number, weight * decay);
                set(row, "tau" + number, weight * a * decay * beta / tau * s);
                if (fit.model == FitModel::Stretched) {
                    // This is the derivative of (u/τ)^β by β. At u = 0 the logarithm is minus
                    // infinity and the product would be NaN, so the limit, 0, is given instead.
                    const auto term = [&](double u) {
                        return u > 0 ? std::pow(u / tau, beta) * std::log(u / tau) : 0.0;
                    };
                    set(row, "beta", -weight * a * decay * (term(t) - term(t0)));
                }
            }
        }
    }
    // Columns to unit length, then the inverse from the singular values.
    const Eigen::VectorXd lengths = jacobian.colwise().norm().transpose();
    // A derivative by a τ of 30000 is many orders smaller than one by c, so the columns are scaled
    // before they are decomposed. Working on the Jacobian itself avoids forming JᵀJ, which would
    // square its condition number and cost digits that the 1e-9 comparison needs.
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(jacobian * lengths.cwiseInverse().asDiagonal(),
                                                Eigen::ComputeThinV);
    const Eigen::MatrixXd& v = svd.matrixV();
    const Eigen::VectorXd inverseSquares = svd.singularValues().cwiseAbs2().cwiseInverse();
    // chi2 over the degrees of freedom is s², and V·Σ⁻²·Vᵀ inverts the scaled JᵀJ. Dividing by the
    // lengths on both sides returns to the parameters' own units. Ten documents with three shared
    // τ have 2500 points and 10·4 + 3 = 43 parameters, so the divisor is 2457.
    dense.matrix = chi2 / static_cast<double>(rows - p) * lengths.cwiseInverse().asDiagonal() * v *
                   inverseSquares.asDiagonal() * v.transpose() *
                   lengths.cwiseInverse().asDiagonal();
    return dense;
}

// The fit's covariance of all parameters, each document's and the shared
// ones, and every standard error it reports: those of the dense Jacobian
// of the whole, on sets of documents like the benchmark's.
TEST(GlobalFitCovariance, EqualsTheDenseOneOfTheWholeJacobian) {
    std::vector<std::unique_ptr<CWQDDoc>> docs;
    // Takes ownership into docs and hands back a plain pointer for the sets below, which stays
    // good until docs goes out of scope at the end of the test.
    const auto add = [&](std::unique_ptr<CWQDDoc> doc) {
        docs.push_back(std::move(doc));
        return docs.back().get();
    };
    std::vector<const CWQDDoc*> bench;
    for (unsigned d = 0; d < 10; ++d) {
        // Runs from 0.2 to 0.74. The other two components split the rest equally, 0.4 each down to
        // 0.13 each, so the amplitudes add up to 1 in each document and remain positive.
        const double share = 0.2 + 0.06 * d;
        bench.push_back(add(analysistest::DecayDocument(
            {0.05, {share, 0.5 - share / 2, 0.5 - share / 2}, {30.0, 1000.0, 30000.0}}, 0.002,
            d + 1)));
    }
    std::vector<const CWQDDoc*> weighted;
    std::mt19937 random(12);
    for (int d = 0; d < 4; ++d) {
        auto doc = std::make_unique<CWQDDoc>();
        analysistest::FillTimes(*doc, 200, 10.0, 1e6);
        doc->m_nAverages = doc->m_nAveragesDone = 4;
        for (int r = 0; r < 4; ++r) {
            analysistest::FillDecay(*doc, {0.02 * d, {0.3 + 0.1 * d, 0.4}, {200.0, 2e4}}, 0.004,
                                    random);
            // The decay is made in the average's array, so it has to be copied to its own row
            // before the next pass overwrites it.
            std::copy_n(doc->m_dAverage, kMaxPoints, doc->m_dCurve[r]);
        }
        weighted.push_back(add(std::move(doc)));
    }
    std::vector<const CWQDDoc*> stretched;
    std::normal_distribution<double> noise(0.0, 0.002);
    for (int d = 0; d < 3; ++d) {
        auto doc = std::make_unique<CWQDDoc>();
        analysistest::FillTimes(*doc, 250, 10.0, 1e6);
        // Written out by hand with β = 0.5, hence the square root, and τ = 1000 in all three
        // documents; only the offset and the amplitude change with d.
        for (int i = 0; i < 250; ++i) {
            doc->m_dAverage[i] = 0.1 * d +
                                 (0.5 + 0.2 * d) * std::exp(-std::sqrt(doc->m_dTime[i] / 1000.0)) +
                                 noise(random);
        }
        stretched.push_back(add(std::move(doc)));
    }
    FitRequest three{3, {}};
    FitRequest held{2, {}};
    // A held parameter must vanish from the covariance and from the parameter count. This request
    // also fits two components to data made of three, which does no harm: the test compares
    // covariances at whatever optimum was found, not the parameters with the truth.
    held.constraints.fixed = {{"c", 0.05}};
    FitRequest two{2, {}};
    FitRequest stretchedModel{1, {}};
    stretchedModel.model = FitModel::Stretched;
    struct Case {
        const char* name;
        std::vector<const CWQDDoc*> docs;
        FitRequest request;
        // "tau" stands for every τ of the model, a numbered name for just that one. Parameters
        // left out stay each document's own.
        std::vector<std::string> shared;
    };
    const Case cases[] = {
        {"ten documents, three shared tau", bench, three, {"tau"}},
        {"ten documents, tau1 and tau3 shared", bench, three, {"tau1", "tau3"}},
        {"ten documents, c held", bench, held, {"tau"}},
        {"four weighted documents", weighted, two, {"tau"}},
        {"four weighted documents, tau2 shared", weighted, two, {"tau2"}},
        {"stretched, tau and beta shared", stretched, stretchedModel, {"tau", "beta"}},
        {"stretched, tau shared", stretched, stretchedModel, {"tau"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (std::size_t d = 0; d < c.docs.size(); ++d) {
            names.push_back("d" + std::to_string(d + 1));
        }
        const GlobalFitOutcome outcome = FitDocuments(c.docs, names, c.request, c.shared);
        ASSERT_TRUE(outcome.Ok()) << c.name << ": " << outcome.error;
        const ::GlobalFit& global = outcome.fit;
        const DenseCovariance dense = DenseGlobalCovariance(global, c.docs, c.request);
        const Eigen::Index p = dense.matrix.rows();
        // Must hold before the loops, which use the same indices on the dense matrix and on the
        // fit's covariance.
        ASSERT_EQ(p, global.parameters) << c.name;
        for (Eigen::Index r = 0; r < p; ++r) {
            for (Eigen::Index k = 0; k < p; ++k) {
                // The product of the two standard errors. On the diagonal the tolerance is thus a
                // relative 1e-9, and off it an error of 1e-9 in the correlation, so that entries
                // near zero and parameters of very different size are judged alike.
                const double scale = std::sqrt(dense.matrix(r, r) * dense.matrix(k, k));
                EXPECT_NEAR(
                    global.covariance.At(static_cast<std::size_t>(r), static_cast<std::size_t>(k)),
                    dense.matrix(r, k), 1e-9 * scale)
                    << c.name << " " << dense.names[static_cast<std::size_t>(r)] << ", "
                    << dense.names[static_cast<std::size_t>(k)];
            }
        }
        // Each document's standard errors, the shared τ's in every one.
        for (std::size_t d = 0; d < global.curves.size(); ++d) {
            const ExpFit& fit = global.curves[d];
            const auto expect = [&](const FitValue& value, const std::string& name) {
                // A held value has no row in the matrix; without this return the lookup would run
                // past its end.
                if (value.fixed) {
                    return;
                }
                const std::string own = name + "[" + std::to_string(d + 1) + "]";
                const auto found = std::find(dense.names.begin(), dense.names.end(), own);
                // The same order of lookup as in the dense Jacobian: the document's own name, else
                // the shared one. The name must be in the list one way or the other, as the result
                // is used as an index unchecked.
                const auto index = (found != dense.names.end()
                                        ? found
                                        : std::find(dense.names.begin(), dense.names.end(), name)) -
                                   dense.names.begin();
                const double expected = std::sqrt(dense.matrix(index, index));
                EXPECT_NEAR(value.standardError, expected, 1e-9 * expected) << c.name << " " << own;
            };
            expect(fit.offset, "c");
            for (std::size_t k = 0; k < fit.components.size(); ++k) {
                expect(fit.components[k].amplitude, "A" + std::to_string(k + 1));
                expect(fit.components[k].tau, "tau" + std::to_string(k + 1));
            }
            // Plain exponentials have no beta among their parameters, so there would be no row to
            // compare with.
            if (fit.model == FitModel::Stretched) {
                expect(fit.beta, "beta");
            }
        }
    }
}

TEST(EachAverage, FitsEveryAverageOnItsOwn) {
    CWQDDoc doc;
    analysistest::FillTimes(doc, 250, 10.0, 1e6);
    // Only the rows of m_dCurve are filled in this test and m_dAverage is not, so the fits can
    // succeed only by reading the single averages.
    doc.m_nAverages = doc.m_nAveragesDone = 4;
    const Decay decay{0.1, {1.0}, {500.0}};
    std::mt19937 random(50);
    std::normal_distribution<double> noise(0.0, 0.01);
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; i < doc.m_nPoints; ++i) {
            // The last average has no decay at all.
            doc.m_dCurve[r][i] = (r < 3 ? decay.At(doc.m_dTime[i]) : 0.1) + noise(random);
        }
    }
    const EachAverageFits fits = FitEachAverage(doc, {1, {}});
    ASSERT_TRUE(fits.Ok()) << fits.error;
    // Checked fatally because the indices 0 to 3 are used below.
    ASSERT_EQ(fits.averages.size(), 4u);
    for (int r = 0; r < 3; ++r) {
        const ExpFitOutcome& outcome = fits.averages[static_cast<std::size_t>(r)];
        ASSERT_TRUE(outcome.Ok()) << r << ": " << outcome.error;
        // One average on its own offers no scatter between averages from which weights could be
        // taken.
        EXPECT_FALSE(outcome.fit.weighted);
        const FitValue& tau = outcome.fit.components[0].tau;
        EXPECT_NEAR(tau.value, 500.0, 3 * tau.standardError) << r;
    }
    // An average that cannot be fitted keeps its place in the list with its own failure, while the
    // whole still counts as Ok. A window that cannot be used, as next, fails the whole.
    EXPECT_FALSE(fits.averages[3].Ok());
    EXPECT_EQ(FitEachAverage(doc, {1, {FitWindow{50.0, 5.0}}}).error,
              "The fit window ends at 5 us, before its start at 50 us.");
}

TEST(StretchedFit, FindsTauAndBeta) {
    CWQDDoc doc;
    analysistest::FillTimes(doc, 250, 10.0, 1e6);
    std::mt19937 random(60);
    std::normal_distribution<double> noise(0.0, 0.002);
    // 0.1 + 0.9·exp(−(t/1000)^0.5)
    const auto truth = [](double t) { return 0.1 + 0.9 * std::exp(-std::sqrt(t / 1000.0)); };
    for (int i = 0; i < doc.m_nPoints; ++i) {
        doc.m_dAverage[i] = truth(doc.m_dTime[i]) + noise(random);
    }
    FitRequest request{1, {}};
    request.model = FitModel::Stretched;
    const ExpFitOutcome outcome = FitDocument(doc, request);
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    const ExpFit& fit = outcome.fit;
    // c, A1, tau1 and beta.
    EXPECT_EQ(fit.ParameterCount(), 4);
    EXPECT_NEAR(fit.beta.value, 0.5, 3 * fit.beta.standardError);
    EXPECT_NEAR(fit.components[0].tau.value, 1000.0, 3 * fit.components[0].tau.standardError);
    // The amplitude is the decay's height at the first time.
    EXPECT_NEAR(fit.components[0].amplitude.value, 0.9 * std::exp(-std::sqrt(0.01)),
                3 * fit.components[0].amplitude.standardError);
    // Covers the first time, one τ and a hundred τ. At the last, exp(−10) leaves less than 0.0001
    // of the decay, so that point tests the offset.
    for (double t : {10.0, 1000.0, 1e5}) {
        EXPECT_NEAR(fit.Evaluate(t), truth(t), 0.002) << t;
    }

    request.components = 2;
    EXPECT_EQ(FitDocument(doc, request).error,
              "The stretched exponential has one component, not 2.");
    // Set back to one, or the next refusal would again be about the components instead of the
    // time.
    request.components = 1;
    // A negative time has no real power for a fractional β, so it has to be refused before any
    // fitting; the default window starts early enough to include the point.
    doc.m_dTime[0] = -1.0;
    EXPECT_EQ(FitDocument(doc, request).error,
              "The stretched exponential needs times from zero on; the window holds -1 us.");
}

}  // namespace

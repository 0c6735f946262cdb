// One behaviour contract for the trust test: the fake that the paste tests stand on answers as
// the X11 backend does in a session that offers synthetic input.

#include "platform/fake/FakeAccessibilityTrust.h"
#include "platform/x11/X11AccessibilityTrust.h"

#include "ContractBackend.h"

#include <gtest/gtest.h>

#include <memory>

namespace korvalt::platform {
namespace {

class AccessibilityTrustContract : public ::testing::TestWithParam<test::ContractBackend<AccessibilityTrust>> { };

TEST_P(AccessibilityTrustContract, TheAnswerIsTheSameBeforeAndAfterAnExplanationAndDoesNotWait)
{
    const std::unique_ptr<AccessibilityTrust> trust = GetParam().make();
    const bool offered = trust->serverOffersXTest();
    EXPECT_TRUE(offered) << "the test session offers synthetic input";
    trust->explainMissingXTest();
    EXPECT_EQ(trust->serverOffersXTest(), offered);
    trust->explainMissingXTest(); // a second explanation changes nothing
    EXPECT_EQ(trust->serverOffersXTest(), offered);
}

INSTANTIATE_TEST_SUITE_P(Backends, AccessibilityTrustContract,
    ::testing::Values(
        test::ContractBackend<AccessibilityTrust> {"Fake", [] { return std::make_unique<FakeAccessibilityTrust>(); }},
        test::ContractBackend<AccessibilityTrust> {
            "X11", [] { return std::make_unique<x11::X11AccessibilityTrust>(); }}),
    test::backendName);

} // namespace
} // namespace korvalt::platform

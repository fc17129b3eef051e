/*
 * Checks only the sign that AppVersionService::comparar returns for pairs of version texts. Parts
 * compare as numbers, so 1.10.0 ranks above 1.9.9. A missing build ranks below +1.
 */
#include "services/app_version_service.h"

#include <gtest/gtest.h>

using namespace korvan;

TEST(AppVersionComparar, OrdenDeVersiones) {
    struct Caso {
        const char* a;
        const char* b;
        int signo;
    };
    const Caso casos[] = {
        {"1.1.2+8", "1.1.2+08", 0}, {"1.1.2", "1.1.2+1", -1},   {"1.2", "1.2.0", 0},
        {"1.10.0", "1.9.9+99", 1},  {"1.1.2.9", "1.1.2", 0},    {"1.1.2+8+3", "1.1.2+8", 0},
        {"3-beta.0.0", "3.0.0", 0}, {"1.1.2+x", "1.1.2", 0},    {"", "0.0.0", 0},
        {"2", "1.1.2+8", 1},        {"1.1.3", "1.1.2+8", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int r = AppVersionService::comparar(c.a, c.b);
        // Folds any result to -1, 0 or 1, so the size of the result never matters.
        EXPECT_EQ((r > 0) - (r < 0), c.signo);
    }
}

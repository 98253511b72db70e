// A feature's library opened on first use: its functions when the library
// has them all, the user's message when the file is missing or lacks one,
// and the next call after a failure tries again.

#include "platform/FeatureLibrary.h"

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    struct MathFunctions {
        double (*cosine)(double);
        double (*squareRoot)(double);
    };

    // libm in place of a feature's library, with one function it lacks.
    struct LackingFunctions {
        double (*cosine)(double);
        int (*newContext)();
    };

    TEST(FeatureLibrary, GivesTheFunctionsOrTheMessageForTheUser)
    {
        FeatureLibrary<MathFunctions> math("libm.so.6", "The calculator", [](FunctionResolver& resolve, MathFunctions& f) {
            resolve("cos", f.cosine);
            resolve("sqrt", f.squareRoot);
        });
        std::string error;
        const MathFunctions* functions = math.Get(error);
        ASSERT_NE(functions, nullptr) << error;
        EXPECT_EQ(functions->cosine(0.0), 1.0);
        EXPECT_EQ(functions->squareRoot(16.0), 4.0);
        EXPECT_EQ(math.Get(error), functions);

        // A user without the library: the message names the feature and the
        // file, with the loader's reason; the table given out earlier stays.
        SetFeatureLibraryFileForTests("libm.so.6", "libvistrel-not-installed.so.1");
        EXPECT_EQ(math.Get(error), nullptr);
        EXPECT_EQ(error.rfind("The calculator needs the library libvistrel-not-installed.so.1, which cannot be loaded (", 0),
            0u)
            << error;
        EXPECT_NE(error.find("cannot open shared object file"), std::string::npos) << error;
        EXPECT_EQ(functions->cosine(0.0), 1.0);

        // Installed again: the same table.
        SetFeatureLibraryFileForTests("libm.so.6", "");
        error.clear();
        EXPECT_EQ(math.Get(error), functions);
        EXPECT_TRUE(error.empty()) << error;

        // A version of the library without one of the functions.
        FeatureLibrary<LackingFunctions> old("libm.so.6", "The calculator", [](FunctionResolver& resolve, LackingFunctions& f) {
            resolve("cos", f.cosine);
            resolve("smbc_new_context", f.newContext);
        });
        EXPECT_EQ(old.Get(error), nullptr);
        EXPECT_EQ(error,
            "The calculator needs the library libm.so.6 with its function smbc_new_context, which the installed version "
            "lacks. Install a version that has it to use this.");
    }

} // namespace
} // namespace vistrel

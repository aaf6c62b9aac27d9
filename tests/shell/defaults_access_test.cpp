#include "shell/DefaultsAccess.h"

#include "storage/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(UserDefaultsAccess, KeepsTextAndBooleansInTheTypedStore)
{
    QTemporaryDir dir;
    UserDefaults store(dir.filePath("defaults.json"));
    UserDefaultsAccess access(&store);

    EXPECT_FALSE(access.string("k").has_value());
    EXPECT_TRUE(access.boolean("flag", true)); // absent: the fallback
    access.setString("k", " 1.2 ");
    access.setBoolean("flag", false);
    EXPECT_EQ(access.string("k"), QStringLiteral(" 1.2 "));
    EXPECT_FALSE(access.boolean("flag", true));

    // Another program's value of another kind is not text for us.
    ASSERT_TRUE(store.set("number", qint64(12)).has_value());
    EXPECT_FALSE(access.string("number").has_value());

    access.remove("k");
    EXPECT_FALSE(store.contains("k"));
    // The file is what a later launch reads.
    UserDefaults reread(dir.filePath("defaults.json"));
    EXPECT_EQ(reread.object("flag"), DefaultsValue(false));
}

} // namespace

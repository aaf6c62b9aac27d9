/*
 * Checks how a filter configuration becomes the short summary shown for it. slices() turns a
 * FieldConfig into titled lists of values, and filterSlices() wraps them in a detail whose
 * plainText() joins them into one line. The table runs both steps on the same configuration, so a
 * row pins the structure and the text together. In raw predicate mode the separate fields are left
 * out and only the predicate counts. The last test covers the other kinds of detail and their
 * equality.
 */
#include "filter/BaseFilterSummary.h"

#include <gtest/gtest.h>

using Slice = BaseFilterNavSummary::Slice;

TEST(BaseFilterSummary, SlicesAndPlainText)
{
    FieldConfig wifi;
    // The word "or" separates values, so this gives two entries, with their case kept.
    wifi.subsystem = QStringLiteral("com.apple.wifi or com.apple.WiFiManager");
    // The expected level names come in the order given here, Fault before Error.
    wifi.messageTypes = {LogLevel::Fault, LogLevel::Error};

    FieldConfig everything;
    // "and" splits just as "or" does, and the plain text joins the parts with "or": "timeout or
    // retry".
    everything.messageContains = QStringLiteral("timeout and retry");
    // Quotes keep the text together: the "or" inside does not split, and the quotes themselves are
    // dropped.
    everything.subsystem = QStringLiteral("\"com.a or b\"");
    everything.process = QStringLiteral("Finder || Dock");
    everything.category = QStringLiteral("net");
    // Whole word matching leaves no trace in the summary; the slice is still just "net".
    everything.categoryWholeWordMatch = true;
    everything.messageTypes = {LogLevel::Debug, LogLevel::Info, LogLevel::Default};
    everything.library = QStringLiteral("libxpc");
    // Not a number, but the summary repeats what was typed and does not validate it.
    everything.pid = QStringLiteral("abc");
    everything.threadID = QStringLiteral("0x1f");
    everything.activityID = QStringLiteral("12");

    FieldConfig rawTrue;
    rawTrue.usesRawPredicate = true;
    // Must be recognised despite the padding and the lower case. A predicate that matches
    // everything filters nothing, so no slice is expected.
    rawTrue.rawPredicate = QStringLiteral(" truepredicate \n");
    // A copy of rawTrue, which keeps raw mode switched on; the two configurations below rely on
    // the same.
    FieldConfig rawFalse = rawTrue;
    // Unlike TRUEPREDICATE this one does restrict the result, so it has to be shown.
    rawFalse.rawPredicate = QStringLiteral("FALSEPREDICATE");
    FieldConfig rawPadded = rawTrue;
    rawPadded.rawPredicate = QStringLiteral("\n  processID == 1  ");
    FieldConfig rawIgnoresFields = rawTrue;
    // An empty predicate in raw mode gives no slices, and the subsystem set below must not slip in
    // as a substitute.
    rawIgnoresFields.rawPredicate.clear();
    rawIgnoresFields.subsystem = QStringLiteral("com.apple.wifi");

    struct Case {
        const char *name;
        FieldConfig config;
        QList<Slice> slices;
        QString plainText;
    };
    // In the plain text a title and its values are separated by one space, values by " or ", and
    // slices by two spaces, as in "PID abc  Thread ID 0x1f".
    const Case cases[] = {
        {"empty", FieldConfig::empty(), {}, QString()},
        {"wifi and levels", wifi,
            {{QStringLiteral("Subsystem"), {"com.apple.wifi", "com.apple.WiFiManager"}},
                {QStringLiteral("Log levels"), {"Fault", "Error"}}},
            QStringLiteral(
                "Subsystem com.apple.wifi or com.apple.WiFiManager  Log levels Fault or Error")},
        {"every field in order", everything,
            {{QStringLiteral("Message contains"), {"timeout", "retry"}},
                {QStringLiteral("Subsystem"), {"com.a or b"}},
                {QStringLiteral("Process"), {"Finder", "Dock"}},
                {QStringLiteral("Category"), {"net"}},
                {QStringLiteral("Log levels"), {"Debug", "Info", "Default"}},
                {QStringLiteral("Library"), {"libxpc"}}, {QStringLiteral("PID"), {"abc"}},
                {QStringLiteral("Thread ID"), {"0x1f"}}, {QStringLiteral("Activity ID"), {"12"}}},
            QStringLiteral(
                "Message contains timeout or retry  Subsystem com.a or b  Process Finder or Dock  "
                "Category net  Log levels Debug or Info or Default  Library libxpc  PID abc  "
                "Thread ID 0x1f  Activity ID 12")},
        {"raw true in any case", rawTrue, {}, QString()},
        {"raw false", rawFalse, {{QStringLiteral("Raw predicate"), {"FALSEPREDICATE"}}},
            QStringLiteral("Raw predicate FALSEPREDICATE")},
        {"raw trimmed", rawPadded, {{QStringLiteral("Raw predicate"), {"processID == 1"}}},
            QStringLiteral("Raw predicate processID == 1")},
        {"raw ignores fields", rawIgnoresFields, {}, QString()},
    };
    for (const Case &c : cases) {
        const QList<Slice> slices = BaseFilterNavSummary::slices(c.config);
        EXPECT_EQ(slices, c.slices) << c.name;
        // Built from the slices just computed, not the expected ones, so a wrong slice can fail
        // both checks of a row.
        EXPECT_EQ(BaseFilterNavDetail::filterSlices(slices).plainText(), c.plainText) << c.name;
    }
}

TEST(BaseFilterSummary, DetailCases)
{
    EXPECT_EQ(
        BaseFilterNavDetail::placeholder(QStringLiteral("No filter")).plainText(), "No filter");
    EXPECT_EQ(BaseFilterNavDetail::value(QStringLiteral("Live")).plainText(), "Live");
    EXPECT_EQ(BaseFilterNavDetail::placeholder(QStringLiteral("a")),
        BaseFilterNavDetail::placeholder(QStringLiteral("a")));
    // The kind of detail takes part in the comparison: the same text as placeholder and as value
    // must differ.
    EXPECT_NE(BaseFilterNavDetail::placeholder(QStringLiteral("a")),
        BaseFilterNavDetail::value(QStringLiteral("a")));
    // Same title, different value: equality has to look inside the slices.
    EXPECT_NE(BaseFilterNavDetail::filterSlices({{QStringLiteral("PID"), {"1"}}}),
        BaseFilterNavDetail::filterSlices({{QStringLiteral("PID"), {"2"}}}));
}

// The chip text field as the user types into a long value, and the filter focus group.
//
// Keystroke: one character typed, or deleted again, in the middle of a field of about 5,000
// characters (500 values joined by " or "), each with its normalisation, the chip ranges, the
// re-highlight and the layout. Goal: under 5 ms.
// NormalizingKeystroke: the second "|" of "||" in that field, rewritten to " or " (the undo that
// restores the text is not timed).
// Paint: that field drawn once, wrapped (/0) or on one line scrolled to the caret (/1), as after
// every keystroke.
// FocusMove: Tab from one of 100 peers of a window to the next. Goal: under 1 ms.
#include "BenchSupport.h"
#include "views/editing/FilterChipInsetField.h"
#include "views/editing/FilterFocusGroup.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

namespace {

QString longValue()
{
    QStringList values;
    for (int i = 0; i < 500; ++i)
        values.append(QStringLiteral("v%1").arg(i, 4, 10, QLatin1Char('0')));
    return values.join(QStringLiteral(" or "));
}

void press(QWidget *target, int key, const QString &text = {},
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &event);
}

struct LongField {
    QWidget window;
    FilterChipInsetField *field = new FilterChipInsetField(&window);

    LongField()
    {
        field->setGeometry(0, 0, 600, 400);
        window.resize(600, 400);
        window.show();
        field->setFocus();
        field->setValue(longValue());
        (void)field->document()->size();
        QTextCursor middle = field->textCursor();
        middle.setPosition(int(field->value().size() / 2));
        // After a value, before the separator's space.
        while (field->value().at(middle.position()) != QLatin1Char(' '))
            middle.movePosition(QTextCursor::NextCharacter);
        field->setTextCursor(middle);
    }
};

void Keystroke(benchmark::State &state)
{
    LongField f;
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            press(f.field, Qt::Key_Backspace);
        else
            press(f.field, Qt::Key_X, QStringLiteral("x"));
        typed = !typed;
        benchmark::DoNotOptimize(f.field->document()->size());
    }
    state.counters["chars"] = double(f.field->value().size());
}
BENCHMARK(Keystroke)->Unit(benchmark::kMillisecond);

void NormalizingKeystroke(benchmark::State &state)
{
    LongField f;
    press(f.field, Qt::Key_Bar, QStringLiteral("|"));
    const QString before = f.field->value();
    for (auto _ : state) {
        press(f.field, Qt::Key_Bar, QStringLiteral("|"));
        benchmark::DoNotOptimize(f.field->document()->size());
        state.PauseTiming();
        press(f.field, Qt::Key_Z, QStringLiteral("z"), Qt::ControlModifier);
        if (f.field->value() != before)
            state.SkipWithError("undo did not restore the text");
        state.ResumeTiming();
    }
    state.counters["chars"] = double(f.field->value().size());
}
BENCHMARK(NormalizingKeystroke)->Unit(benchmark::kMillisecond);

void Paint(benchmark::State &state)
{
    LongField f;
    f.field->setSingleLine(state.range(0) != 0);
    (void)f.field->document()->size();
    f.field->ensureCursorVisible();
    QImage image(f.field->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    f.field->viewport()->render(&image);
    for (auto _ : state)
        f.field->viewport()->render(&image);
}
BENCHMARK(Paint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void FocusMove(benchmark::State &state)
{
    QWidget window;
    auto *grid = new QGridLayout(&window);
    const QUuid group = QUuid::createUuid();
    QList<FilterChipInsetField *> peers;
    for (int i = 0; i < 100; ++i) {
        auto *field = new FilterChipInsetField;
        field->setFocusGroupID(group);
        grid->addWidget(field, i / 10, i % 10);
        peers.append(field);
    }
    window.resize(1600, 1200);
    window.show();
    peers.first()->setFocus();
    for (auto _ : state) {
        QWidget *focus = QApplication::focusWidget();
        moveFocusInFilterGroup(focus ? focus : peers.first(), false);
    }
}
BENCHMARK(FocusMove)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return BenchSupport::runWithApplication<QApplication>(argc, argv);
}

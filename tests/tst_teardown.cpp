// The end of the program with windows still loaded (a harness, or main() returning early): the
// loaded windows are unloaded in the exit order (intro, About, instructions, Suggestion Cards,
// game window) and their Qt windows destroyed while every window object still exists, so no
// terminate handler runs on a half-destroyed form.

#include "fakes.h"

#include <QTest>
#include <functional>

using testing::Harness;

namespace {

using Setup = std::function<void(Harness &)>;

void handOver(Harness &h)
{
    h.startAndHandOver();
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TeardownTest : public QObject {
    Q_OBJECT
private slots:
    void loadedWindowsGoInExitOrder_data();
    void loadedWindowsGoInExitOrder();
};

void TeardownTest::loadedWindowsGoInExitOrder_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("windows");
    QTest::newRow("intro before the hand-over") << Setup([](Harness &h) { h.start(); })
                                                << QStringList{"frmIntro", "Mainfrm"};
    QTest::newRow("game window") << Setup(handOver) << QStringList{"Mainfrm"};
    QTest::newRow("Info and Instructions over the game window")
        << Setup([](Harness &h) {
               handOver(h);
               h.p().Mainfrm().mnuinfo->trigger();
               h.p().Mainfrm().mnuInstruct->trigger();
           })
        << QStringList{"frmIntro", "frmInstr", "Mainfrm"};
    QTest::newRow("About over Instructions")
        << Setup([](Harness &h) {
               handOver(h);
               h.p().Mainfrm().mnuInstruct->trigger();
               h.p().Mainfrm().mnuAbout->trigger();
           })
        << QStringList{"frmAbout", "frmInstr", "Mainfrm"};
    QTest::newRow("Suggestion Cards with Info and Instructions")
        << Setup([](Harness &h) {
               handOver(h);
               h.p().Mainfrm().mnuinfo->trigger();
               h.p().Mainfrm().mnuInstruct->trigger();
               h.p().Mainfrm().mnuSuggest->trigger();
           })
        << QStringList{"frmIntro", "frmInstr", "frmSug", "Mainfrm"};
}

void TeardownTest::loadedWindowsGoInExitOrder()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, windows);
    Harness h;
    setup(h);
    velmora::Program &p = h.p();
    const QList<std::pair<QString, forms::Form *>> forms = {
        {"frmIntro", &p.frmIntro()}, {"frmAbout", &p.frmAbout()}, {"frmInstr", &p.frmInstr()},
        {"frmSug", &p.frmSug()},     {"Mainfrm", &p.Mainfrm()},
    };

    // What goes, in order: a Qt window by its form's name, a form object as "~name".
    QStringList gone;
    int ends = 0;
    p.registry().onLastUnloaded = [&] { ++ends; };
    for (const auto &[name, form] : forms) {
        const QString n = name;
        QObject::connect(form, &QObject::destroyed, [&gone, n] { gone.append('~' + n); });
        if (form->isLoaded())
            QObject::connect(form->window(), &QObject::destroyed, [&gone, n] { gone.append(n); });
    }
    h.program.reset();

    QCOMPARE(gone.mid(0, windows.size()), windows);
    QCOMPARE(gone.size(), windows.size() + forms.size());
    for (const QString &entry : gone.mid(windows.size()))
        QVERIFY2(entry.startsWith('~'), qPrintable(entry + " went after a window object"));
    QCOMPARE(ends, 1);
}

QTEST_MAIN(TeardownTest)
#include "tst_teardown.moc"

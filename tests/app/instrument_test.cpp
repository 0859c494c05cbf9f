// The instrument as the windows show it: why a connection failed, in the
// message box after "Can't connect to device", with FTDI bridges on a fake
// bus behind the real FTDI backend.

#include <fcntl.h>
#include <libusb.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QtTest>

#include "app/instrument_dialog.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "device/bridge_backend.h"
#include "device/bridge_registry.h"
#include "device/bridge_selection.h"
#include "framework/host.h"
#include "tests/app/app_fixture.h"
#include "tests/support/fake_ftdi.h"
#include "view/form_ids.h"
#include "view/wqdview.h"

namespace {

// A pseudo-terminal's device (a character device, as a USB serial tty is),
// open for as long as this object lives.
struct PseudoTerminal {
    // O_NOCTTY keeps the new terminal from becoming the test process's controlling terminal. The
    // device side can be opened only after grantpt and unlockpt have succeeded, so the name is
    // asked for last; the && chain stops at the first failure and leaves path empty.
    PseudoTerminal() : fd(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (fd >= 0 && ::grantpt(fd) == 0 && ::unlockpt(fd) == 0) {
            path = QString::fromLocal8Bit(::ptsname(fd));
        }
    }
    ~PseudoTerminal() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // A copy would close the same descriptor a second time, so copying is ruled out.
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    // Negative when posix_openpt failed; the destructor then has nothing to close.
    int fd;
    QString path;
};

}  // namespace

class InstrumentTest : public QObject {
    Q_OBJECT

private slots:
    // Each case makes the fake bridge fail to open with one libusb error and compares the whole
    // message box, so a changed word in the cause fails here too.
    void startThatCannotConnectSaysWhyOnTheSecondLine() {
        struct Case {
            int openResult;
            const char* cause;
        };
        // The name FT1 and the bus path in both texts come from the bridge that the loop adds to
        // the fake bus. ACCESS has to name the remedy, BUSY the reason for waiting.
        const Case cases[] = {
            {LIBUSB_ERROR_ACCESS,
             "Permission denied opening the FTDI USB bridge FT1 (/dev/bus/usb/001/002). Install "
             "the udev rule 70-wqd-ftdi.rules (the WQD package does; by hand, copy "
             "contrib/70-wqd-ftdi.rules into /etc/udev/rules.d/ and run 'sudo udevadm control "
             "--reload'), then plug the bridge in again."},
            {LIBUSB_ERROR_BUSY,
             "The FTDI USB bridge FT1 (/dev/bus/usb/001/002) is busy: another program is using "
             "it."},
        };
        for (const Case& c : cases) {
            // A new fixture for each case starts with no messages, so the count of one below holds
            // for the second case as well.
            AppFixture fixture;
            QVERIFY(fixture.Start());
            FakeFtdiBus bus;
            bus.Add("FT1", "FT232R USB UART").openResult = c.openResult;
            // Declared after the bus it takes its backend from, so it is destroyed first, while
            // that bus still exists.
            ScopedBridgeBackend useBus(bus.Backend());

            QTest::mouseClick(qobject_cast<QPushButton*>(fixture.Control(IDC_START)),
                              Qt::LeftButton);
            // The click starts the run; the box is looked for only after the run has ended.
            fixture.ActiveView()->WaitForRun();
            QCOMPARE(fixture.messages.size(), std::size_t(1));
            QCOMPARE(fixture.messages[0].text, std::string("Can't connect to device\n") + c.cause);
            QCOMPARE(fixture.messages[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
        }
    }

    // Measurement › Instrument…: the choice takes effect at once, is named in
    // the status bar and kept in the profile for the next start (when
    // WQD_DEVICE is not set, which otherwise wins).
    void instrumentChosenInTheDialogIsKept() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        // The label is looked up anew at each call, so the text is what the pane shows at that
        // moment and not a copy from before the dialog.
        auto instrumentPane = [&fixture] {
            return fixture.Main().statusBar()->findChild<QLabel*>("indicator32811")->text();
        };
        QCOMPARE(instrumentPane(), QString("Instrument: simulated instrument"));

        // Stays open to the end of the test, so that the path still names a device when the
        // program is started a second time.
        const PseudoTerminal tty;
        // The handler has to be in place before the command: the command opens the modal dialog,
        // and the lines after it count on the dialog having been answered.
        WhenModalShows([&tty](QDialog& dialog) {
            dialog.findChild<QRadioButton*>("instrumentPathChoice")->setChecked(true);
            dialog.findChild<QLineEdit*>("instrumentPath")->setText(tty.path);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        fixture.Command(ID_INSTRUMENT);
        // The kept value is the path behind a prefix: /dev/pts/3 gives "tty:/dev/pts/3", while the
        // status bar spells the same choice "serial tty /dev/pts/3".
        const std::string chosen = "tty:" + tty.path.toStdString();
        QCOMPARE(DeviceValue(SelectedDevice()), chosen);
        QCOMPARE(instrumentPane(), "Instrument: serial tty " + tty.path);
        fixture.Stop();

        // The variable would win over the profile, so it is taken away for this one start and put
        // back straight after it. What the start then selects can only have come from the profile.
        const QByteArray device = qgetenv("WQD_DEVICE");
        qunsetenv("WQD_DEVICE");
        QVERIFY(fixture.Start());
        qputenv("WQD_DEVICE", device);
        QCOMPARE(DeviceValue(SelectedDevice()), chosen);

        // Cancel leaves the choice.
        WhenModalShows([](QDialog& dialog) { dialog.reject(); });
        fixture.Command(ID_INSTRUMENT);
        QCOMPARE(DeviceValue(SelectedDevice()), chosen);
        // SelectedDevice() takes no fixture, so a choice could outlast this one; the simulated
        // instrument is selected again for the tests that follow.
        SelectBridge("sim");
    }

    // Nothing attached: the dialog says so and where to look; a typed path
    // is taken only when it names a character device that exists.
    void dialogHintsAtWhatIsMissingAndChecksATypedPath() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        // AskInstrument is handed its options, so the result does not depend on what is plugged
        // into the machine that runs the test.
        const std::vector<InstrumentOption> bare = {{"First FTDI bridge (device index 0)", "ftdi"},
                                                    {"Simulated instrument", "sim"}};
        std::vector<InstrumentOption> withTty = bare;
        // This entry alone sets the third member, and it alone makes the difference between the
        // dialog with the hint and the one without.
        withTty.insert(withTty.begin() + 1,
                       {"serial tty /dev/ttyUSB0: ...", "tty:/dev/ttyUSB0", true});

        const std::string file = fixture.TempPath("plain-file");
        // Creates an empty file that exists but is no character device, for the second refusal;
        // the temporary QFile closes it at the end of the statement.
        QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);
        const PseudoTerminal tty;
        QStringList problems;
        QString hint;
        WhenModalShows([&](QDialog& dialog) {
            auto* hintLabel = dialog.findChild<QLabel*>("instrumentNothingAttached");
            // A missing label becomes an empty text, which then fails the comparison with the
            // expected hint instead of crashing the handler.
            hint = hintLabel ? hintLabel->text() : QString();
            auto* path = dialog.findChild<QLineEdit*>("instrumentPath");
            auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            auto* problem = dialog.findChild<QLabel*>("instrumentPathProblem");
            dialog.findChild<QRadioButton*>("instrumentPathChoice")->setChecked(true);
            // The path that is accepted must come last, because accepting it closes the dialog and
            // nothing more could be typed.
            for (const QString& typed :
                 {QStringLiteral("/dev/ttyWQD-missing"), QString::fromStdString(file), tty.path}) {
                path->setText(typed);
                ok->click();
                // A refused path leaves the dialog open with the reason in the label; a hidden
                // dialog means that OK took the path. The three rounds so give two reasons and
                // then "taken".
                problems << (dialog.isVisible() ? problem->text() : QStringLiteral("taken"));
            }
        });
        const std::optional<std::string> chosen = AskInstrument(&fixture.Main(), bare, "sim");
        QCOMPARE(hint, QString::fromUtf8(kNothingAttachedText));
        QCOMPARE(problems, (QStringList{"/dev/ttyWQD-missing does not exist.",
                                        QString::fromStdString(file) +
                                            " is not a serial device (not a character device).",
                                        "taken"}));
        QCOMPARE(chosen, std::optional<std::string>("tty:" + tty.path.toStdString()));

        // With a tty attached there is nothing to hint at.
        bool hinted = true;
        // The flag starts as true, so a dialog that never shows fails the check below and does not
        // pass for one without a hint.
        WhenModalShows([&hinted](QDialog& dialog) {
            hinted = dialog.findChild<QLabel*>("instrumentNothingAttached") != nullptr;
            dialog.reject();
        });
        // The handler rejects the dialog, so this also checks that a cancelled dialog gives no
        // value at all, not the current "sim".
        QVERIFY(!AskInstrument(&fixture.Main(), withTty, "sim"));
        QVERIFY(!hinted);
    }
};

QTEST_MAIN(InstrumentTest)
#include "instrument_test.moc"

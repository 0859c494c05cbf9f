// The instrument as the windows show it: why a connection failed, in the
// message box after "Can't connect to device", with FTDI bridges on a fake
// bus behind the real FTDI backend.

#include <libusb.h>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QtTest>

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

class InstrumentTest : public QObject {
    Q_OBJECT

private slots:
    void startThatCannotConnectSaysWhyOnTheSecondLine() {
        struct Case {
            int openResult;
            const char* cause;
        };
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
            AppFixture fixture;
            QVERIFY(fixture.Start());
            FakeFtdiBus bus;
            bus.Add("FT1", "FT232R USB UART").openResult = c.openResult;
            ScopedBridgeBackend useBus(bus.Backend());

            QTest::mouseClick(qobject_cast<QPushButton*>(fixture.Control(IDC_START)),
                              Qt::LeftButton);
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
        auto instrumentPane = [&fixture] {
            return fixture.Main().statusBar()->findChild<QLabel*>("indicator32811")->text();
        };
        QCOMPARE(instrumentPane(), QString("Instrument: simulated instrument"));

        WhenModalShows([](QDialog& dialog) {
            dialog.findChild<QRadioButton*>("instrumentPathChoice")->setChecked(true);
            dialog.findChild<QLineEdit*>("instrumentPath")->setText("/dev/ttyWQD");
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        fixture.Command(ID_INSTRUMENT);
        QCOMPARE(DeviceValue(SelectedDevice()), std::string("tty:/dev/ttyWQD"));
        QCOMPARE(instrumentPane(), QString("Instrument: serial tty /dev/ttyWQD"));
        fixture.Stop();

        const QByteArray device = qgetenv("WQD_DEVICE");
        qunsetenv("WQD_DEVICE");
        QVERIFY(fixture.Start());
        qputenv("WQD_DEVICE", device);
        QCOMPARE(DeviceValue(SelectedDevice()), std::string("tty:/dev/ttyWQD"));

        // Cancel leaves the choice.
        WhenModalShows([](QDialog& dialog) { dialog.reject(); });
        fixture.Command(ID_INSTRUMENT);
        QCOMPARE(DeviceValue(SelectedDevice()), std::string("tty:/dev/ttyWQD"));
        SelectBridge("sim");
    }
};

QTEST_MAIN(InstrumentTest)
#include "instrument_test.moc"

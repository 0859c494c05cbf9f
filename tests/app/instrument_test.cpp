// The instrument as the windows show it: why a connection failed, in the
// message box after "Can't connect to device", with FTDI bridges on a fake
// bus behind the real FTDI backend.

#include <libusb.h>
#include <QPushButton>
#include <QtTest>

#include "app/mainfrm.h"
#include "app/wqd.h"
#include "device/bridge_backend.h"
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
};

QTEST_MAIN(InstrumentTest)
#include "instrument_test.moc"

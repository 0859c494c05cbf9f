// One measurement sequence on the wire: program the instrument, start the
// pulse train, wait for its end, read the samples back and convert them.
//
// Every byte the host writes is answered by one byte, which is read and
// discarded before the next byte goes out. Words go high byte first; a byte
// is the low eight bits of the value computed. Times go out in ticks of
// 1/24 us.

#include <cmath>
#include <cstdint>
#include <string>

#include "device/usbport.h"
#include "framework/clock.h"
#include "view/wqdview.h"

namespace {

constexpr int kTicksPerUs = 24;
constexpr int kReadoutWords = 251;
constexpr unsigned char kReadoutKey = 0xFC;
constexpr int kReadoutHeaderBytes = 3;
// Serial number of the bridge of a revision 1 instrument.
constexpr const char* kRevision1SerialNumber = "A800c6Jg";
// A revision 0 instrument takes no first interval above this, in us.
constexpr int kRevision0MaxFirstInterval = 1000;
// The first interval's word counts 32 ticks more than the other intervals'.
constexpr int kFirstIntervalTickBias = 32;

// Lock-step exchange on the link. At the first byte that does not come back
// the exchange fails and sends and reads nothing more, so that a silent or
// vanished instrument costs one read time-out, not one per expected byte.
class LockStep {
public:
    explicit LockStep(CUsbPort& port) : m_port(port) { m_port.ClearReadFailure(); }

    bool Failed() const { return m_failed; }

    // A byte read from the instrument; 255 once the exchange has failed.
    int Read() {
        if (m_failed) {
            return 0xFF;
        }
        int value = m_port.ReadByte();
        m_failed = m_port.ReadFailed();
        return value;
    }
    // Writes a byte whose answer is not read.
    void Write(int value) {
        if (!m_failed) {
            m_port.WriteByte(static_cast<unsigned char>(value & 0xFF), nullptr);
        }
    }
    void SendByte(int value) {
        Write(value);
        Read();
    }
    void SendWord(int value) {
        SendByte(value >> 8);
        SendByte(value);
    }
    // A two-character command, each character answered like a data byte.
    void SendCommand(const char* command) {
        for (const char* c = command; *c != '\0'; ++c) {
            SendByte(static_cast<unsigned char>(*c));
        }
    }

private:
    CUsbPort& m_port;
    bool m_failed = false;
};

// Truncation towards zero; a value that no int holds (or NaN) gives 0, the
// low bits the instrument would see of an invalid conversion.
int TruncToInt(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return 0;
    }
    return static_cast<int>(value);
}

// Amplitude in mA to the instrument's code: 65536 counts for 1250 mA, held
// at the largest word so that the full scale does not wrap to zero.
int AmplitudeCode(int amplitude) {
    const std::int64_t code = static_cast<std::int64_t>(amplitude) * 65536 / 1250;
    return code > 0xFFFF ? 0xFFFF : static_cast<int>(code);
}

int AdcTimeCode(const CWQDDoc& doc) {
    if (doc.m_bAdcSampleLock) {
        return doc.m_nProbeDuration * kTicksPerUs;
    }
    return TruncToInt(doc.m_dAdcTime * kTicksPerUs + 0.5);
}

// Timer reload byte of the scope sampling rate: a sample every (256 - K) / 24 us.
int ReloadByte(int rateIndex) {
    switch (rateIndex) {
        case 1:
            return 196;  // 2.5 us
        case 2:
            return 136;  // 5 us
        case 3:
            return 16;  // 10 us
        default:
            return 226;  // 1.25 us
    }
}

// An interval as range byte and word: range 0 counts ticks below 65535;
// longer intervals count steps of D + 1 us below 65535 with range 255 - D.
struct IntervalCode {
    int range;
    int word;
};

IntervalCode EncodeInterval(double us) {
    if (us * kTicksPerUs < 65530) {
        return {0, TruncToInt(65535 - us * kTicksPerUs)};
    }
    const int d = TruncToInt(us / 65000);
    return {255 - d, TruncToInt(65535 - us / (d + 1.0))};
}

void SendInterval(LockStep& link, const IntervalCode& code) {
    link.SendByte(code.range);
    link.SendWord(code.word);
}

// Polls the receive queue without sleeping until the instrument reports the
// end of the train (or the query fails); false when that takes longer than
// the train plus two seconds.
bool WaitForEndOfTrain(CUsbPort& port, double trainUs) {
    const std::uint64_t start = AfxClock().NowMs();
    for (;;) {
        if (port.GetQueueStatus() != 0) {
            return true;
        }
        const double elapsedS = static_cast<double>(AfxClock().NowMs() - start) / 1000.0;
        if (elapsedS > trainUs / 1000000.0 + 2) {
            return false;
        }
    }
}

}  // namespace

void CWQDView::ReadDeviceRevision(CUsbPort& port) {
    std::string serialNumber;
    port.ReadSerialNumber(serialNumber);
    if (serialNumber.empty()) {
        m_nDeviceRevision = 0;
    } else if (serialNumber == kRevision1SerialNumber) {
        m_nDeviceRevision = 1;
    }
}

int CWQDView::RunSequence(CUsbPort& port, int nActinicAmplitude, double* pValues, double* pMin,
                          double* pMax) {
    CWQDDoc* pDoc = GetDocument();
    const int n = m_nPulses;
    ReadDeviceRevision(port);
    LockStep link(port);

    link.SendCommand("@T");
    link.SendByte((m_bExtTrigger ? 1 : 0) + (m_bFallingEdge ? 2 : 0));

    link.SendCommand("@p");
    link.SendWord(AmplitudeCode(nActinicAmplitude));
    link.SendWord(AmplitudeCode(m_nProbeAmplitude));
    link.SendWord(m_nActinicDuration * kTicksPerUs);
    link.SendWord(m_nProbeDuration * kTicksPerUs);
    link.SendWord(AdcTimeCode(*pDoc));

    link.SendCommand("@t");
    link.SendByte(n);
    if (m_nDeviceRevision == 1) {
        IntervalCode first = EncodeInterval(m_nSeparationMin);
        if (first.range == 0) {
            first.word += kFirstIntervalTickBias;
        }
        SendInterval(link, first);
    } else {
        if (m_nSeparationMin > kRevision0MaxFirstInterval) {
            m_nSeparationMin = kRevision0MaxFirstInterval;
        }
        link.SendWord(65535 + kFirstIntervalTickBias - kTicksPerUs * m_nSeparationMin);
    }

    // The train: n intervals growing geometrically from min * f to min * f^n;
    // pulse i comes at min + min * f + ... + min * f^i after the actinic flash.
    const double f =
        std::pow(static_cast<double>(m_nSeparationMax) / m_nSeparationMin, 1.0 / (n - 1));
    double s = m_nSeparationMin;
    double t = m_nSeparationMin;
    for (int i = 0; i < n; ++i) {
        pDoc->m_dTime[i] = t;
        s *= f;
        t += s;
        SendInterval(link, EncodeInterval(s));
    }

    const bool scope = m_nMode > ModeBackground;
    const int reload = ReloadByte(m_nRateIndex);
    if (scope) {
        for (int j = 0; j < pDoc->m_nPoints; ++j) {
            pDoc->m_dTime[j] = (256 - reload) * j / static_cast<double>(kTicksPerUs);
        }
    }

    link.SendCommand("@g");
    link.SendByte(pDoc->m_nIntegrationGain);
    link.SendCommand("@G");
    link.SendByte(pDoc->m_nPreampGain);
    link.SendCommand("@*");
    link.SendByte(scope ? m_nMode - 1 : 0);
    link.SendByte(reload);

    const bool pulseHeight = m_bPulseHeight && !scope;
    link.SendCommand(pulseHeight ? "@S" : "@s");
    if (link.Failed()) {
        return kSequenceNoAnswer;
    }

    if (!WaitForEndOfTrain(port, t)) {
        return kSequenceNotFinished;
    }
    link.Read();

    link.SendCommand("@r");
    link.Write(kReadoutKey);
    for (int i = 0; i < kReadoutHeaderBytes; ++i) {
        link.Read();
    }
    int raw[kReadoutWords];
    for (int& word : raw) {
        const int high = link.Read();
        word = high * 256 + link.Read();
    }
    if (link.Failed()) {
        return kSequenceNoAnswer;
    }

    // v = 1 - r / 65536 is the fraction of the A/D full scale; the
    // photodiode preamplifier's output runs the other way.
    const double sign = m_nMode == ModeScopePreamp ? -1.0 : 1.0;
    for (int j = 0; j < kReadoutWords; ++j) {
        const double v = 1.0 - raw[j] / 65536.0;
        pValues[j] = (v - pDoc->m_dOffset) * pDoc->m_dScale * sign;
    }

    // Pulse height: word 2j + 1 holds the level before pulse j, word 2j + 2
    // the level after it. In place is safe: 2j + 1 > j.
    if (pulseHeight) {
        for (int j = 0; j < n; ++j) {
            pValues[j] = j < 125 ? pValues[2 * j + 2] - pValues[2 * j + 1] : 0.0;
        }
    }

    double minimum = pValues[0];
    double maximum = pValues[0];
    for (int j = 0; j < n; ++j) {
        if (pValues[j] > maximum) {
            maximum = pValues[j];
        }
        if (pValues[j] < minimum) {
            minimum = pValues[j];
        }
    }
    *pMin = minimum;
    *pMax = maximum;
    return kSequenceOk;
}

std::string SequenceFailureText(int result) {
    if (result == kSequenceNotFinished) {
        return "The instrument did not finish the measurement sequence.";
    }
    return "The instrument stopped answering. Check that it is switched on and connected.";
}

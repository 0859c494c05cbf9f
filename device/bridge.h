#pragma once
// The USB-serial bridge API that CUsbPort talks to: status codes, the EEPROM
// record and the FT_* calls. Every call goes to the bridge backend in force
// (device/bridge_registry.h): libftdi, a serial tty or the simulated
// instrument; why an enumeration or open failed is LastBridgeErrorDetail(),
// why an open bridge stopped working LastLinkFailure().
// The calls never throw. At the log level "wire", FT_Write and FT_Read log
// every byte they move (framework/log.h).

#include <cstdint>

#include "device/bridge_error.h"

class IBridgeDevice;

// One open bridge; null when nothing is open.
using FT_HANDLE = IBridgeDevice*;
using FT_STATUS = std::uint32_t;

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18,
};

// Data characteristics.
constexpr std::uint8_t FT_BITS_8 = 8;
constexpr std::uint8_t FT_BITS_7 = 7;
constexpr std::uint8_t FT_STOP_BITS_1 = 0;
constexpr std::uint8_t FT_STOP_BITS_2 = 2;
constexpr std::uint8_t FT_PARITY_NONE = 0;
constexpr std::uint8_t FT_PARITY_ODD = 1;
constexpr std::uint8_t FT_PARITY_EVEN = 2;
constexpr std::uint8_t FT_PARITY_MARK = 3;
constexpr std::uint8_t FT_PARITY_SPACE = 4;

// Flow control.
constexpr std::uint16_t FT_FLOW_NONE = 0x0000;
constexpr std::uint16_t FT_FLOW_RTS_CTS = 0x0100;
constexpr std::uint16_t FT_FLOW_DTR_DSR = 0x0200;
constexpr std::uint16_t FT_FLOW_XON_XOFF = 0x0400;

// Purge masks.
constexpr std::uint32_t FT_PURGE_RX = 1;
constexpr std::uint32_t FT_PURGE_TX = 2;

// FT_GetDeviceInfoDetail's flags: another program has the bridge open.
constexpr std::uint32_t FT_FLAGS_OPENED = 1;

// FT_OpenEx: what the argument names.
constexpr std::uint32_t FT_OPEN_BY_SERIAL_NUMBER = 1;

// Capacities, terminating zero included, of the EEPROM string buffers that the
// caller of FT_EE_Read provides; longer strings are cut to fit.
constexpr int kFtManufacturerSize = 32;
constexpr int kFtManufacturerIdSize = 16;
constexpr int kFtDescriptionSize = 64;
constexpr int kFtSerialNumberSize = 16;

// The EEPROM contents the program reads and programs. The string pointers
// point to caller-owned buffers of the sizes above.
struct FT_PROGRAM_DATA {
    std::uint32_t Signature1 = 0;           // 0x00000000
    std::uint32_t Signature2 = 0xFFFFFFFF;  // 0xFFFFFFFF
    std::uint32_t Version = 2;
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    char* Manufacturer = nullptr;
    char* ManufacturerId = nullptr;
    char* Description = nullptr;
    char* SerialNumber = nullptr;
};

// Enumeration: builds the list that FT_GetDeviceInfoDetail and FT_Open index.
FT_STATUS FT_CreateDeviceInfoList(std::uint32_t* numDevices);
// serialNumber holds kFtSerialNumberSize chars, description kFtDescriptionSize;
// any pointer may be null. *handle is set to null: open handles are not listed.
FT_STATUS FT_GetDeviceInfoDetail(std::uint32_t index, std::uint32_t* flags, std::uint32_t* type,
                                 std::uint32_t* id, std::uint32_t* locId, char* serialNumber,
                                 char* description, FT_HANDLE* handle);

FT_STATUS FT_Open(int index, FT_HANDLE* handle);
// Only FT_OPEN_BY_SERIAL_NUMBER is supported; arg is the zero-terminated serial.
FT_STATUS FT_OpenEx(const char* arg, std::uint32_t flags, FT_HANDLE* handle);
// Closes and frees the handle; it must not be used afterwards.
FT_STATUS FT_Close(FT_HANDLE handle);

FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, std::uint32_t inTransferSize,
                              std::uint32_t outTransferSize);
FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t milliseconds);
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength,
                                    std::uint8_t stopBits, std::uint8_t parity);
FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readTimeoutMs,
                         std::uint32_t writeTimeoutMs);
FT_STATUS FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                            std::uint8_t xoff);
FT_STATUS FT_SetBaudRate(FT_HANDLE handle, std::uint32_t baudRate);
FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask);

// Writes up to count bytes; *written tells how many went out.
FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t count,
                   std::uint32_t* written);
// Waits up to the read time-out for count bytes; *received tells how many came.
// A time-out is FT_OK with fewer bytes; a vanished bridge or an I/O error is a
// failure, and LastLinkFailure() says which.
FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t count, std::uint32_t* received);
// Bytes waiting in the receive queue.
FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* queued);

FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data);
FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data);
// Makes the bridge enumerate again, so that programmed strings take effect.
FT_STATUS FT_CyclePort(FT_HANDLE handle);
FT_STATUS FT_EE_UASize(FT_HANDLE handle, std::uint32_t* size);
FT_STATUS FT_EE_UAWrite(FT_HANDLE handle, const unsigned char* data, std::uint32_t length);
FT_STATUS FT_EE_UARead(FT_HANDLE handle, unsigned char* buffer, std::uint32_t length,
                       std::uint32_t* bytesRead);

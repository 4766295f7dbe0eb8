#pragma once
// RAII owners of the system's device and registry resources, one per kind.
#include <windows.h>
#include <setupapi.h>

#include <utility>

namespace commport::win32 {

// A device information set, destroyed with its owner; empty at INVALID_HANDLE_VALUE.
class DeviceInfoSet {
public:
    explicit DeviceInfoSet(HDEVINFO set) : set_(set) {}
    ~DeviceInfoSet() {
        if (Valid()) SetupDiDestroyDeviceInfoList(set_);
    }
    DeviceInfoSet(const DeviceInfoSet&) = delete;
    DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;
    HDEVINFO Get() const { return set_; }
    bool Valid() const { return set_ != INVALID_HANDLE_VALUE; }

private:
    HDEVINFO set_;
};

// An open registry key, closed with its owner. Empty at null, as
// RegOpenKeyEx leaves it, and at INVALID_HANDLE_VALUE, which
// SetupDiOpenDevRegKey gives on failure.
class RegistryKey {
public:
    explicit RegistryKey(HKEY key = nullptr) : key_(key) {}
    ~RegistryKey() {
        if (Valid()) RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY Get() const { return key_; }
    bool Valid() const { return key_ && key_ != reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE); }

private:
    HKEY key_;
};

}  // namespace commport::win32

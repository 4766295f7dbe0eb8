// The ports present as Windows knows them: the Ports device class through
// SetupAPI, each device with its port name and friendly name, then the
// serial device map, which also names ports that no device of that class
// gives (virtual ports, modems' ports, all of Wine's).
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <cstring>

#include "components/CommPort/PortsPresent.h"
#include "components/CommPort/win32/DeviceHandles.h"

namespace commport {

namespace {

using win32::DeviceInfoSet;
using win32::RegistryKey;

// A text as the registry holds it: the terminating NUL is not guaranteed,
// and the size may count it.
std::string StoredText(const char* data, DWORD size) { return std::string(data, strnlen(data, size)); }

// A REG_SZ value, empty when it is absent, of another type or overlong.
std::string StringValue(HKEY key, const char* name) {
    char data[256];
    DWORD type = 0, size = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return StoredText(data, size);
}

std::string DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    char data[512];
    DWORD type = 0, size = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(set, &device, property, &type, reinterpret_cast<BYTE*>(data), sizeof data,
                                           &size) ||
        type != REG_SZ)
        return {};
    return StoredText(data, size);
}

std::vector<PortPresent> PortDevices() {
    std::vector<PortPresent> devices;
    const DeviceInfoSet set(SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT));
    if (!set.Valid()) return devices;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set.Get(), i, &device); ++i) {
        const RegistryKey key(
            SetupDiOpenDevRegKey(set.Get(), &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE));
        if (!key.Valid()) continue;
        std::string name = StringValue(key.Get(), "PortName");
        if (name.empty()) continue;
        std::string friendly = DeviceProperty(set.Get(), device, SPDRP_FRIENDLYNAME);
        if (friendly.empty()) friendly = DeviceProperty(set.Get(), device, SPDRP_DEVICEDESC);
        devices.push_back({std::move(name), std::move(friendly)});
    }
    return devices;
}

std::vector<std::string> MappedPorts() {
    std::vector<std::string> names;
    HKEY opened = nullptr;
    // Absent on a computer without a single serial port.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &opened) !=
        ERROR_SUCCESS)
        return names;
    const RegistryKey key(opened);
    for (DWORD i = 0;; ++i) {
        char valueName[256], data[64];
        DWORD nameSize = sizeof valueName, type = 0, size = sizeof data;
        const LONG result =
            RegEnumValueA(key.Get(), i, valueName, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        if (result == ERROR_MORE_DATA) continue;  // no port's name is that long
        if (result != ERROR_SUCCESS) break;
        if (type == REG_SZ) names.push_back(StoredText(data, size));
    }
    return names;
}

}  // namespace

std::vector<PortPresent> PortsPresent() { return ListPortsPresent(PortDevices(), MappedPorts()); }

}  // namespace commport

// The Config page's port list: the ports present, each with its device.
#include "app/PortText.h"
#include "app/Unit1.h"
#include "components/CommPort/PortsPresent.h"

namespace unit1 {

void TForm1::ListPorts(vcl::TObject*) {
    std::vector<std::string> items;
    for (const commport::PortPresent& port : commport::PortsPresent())
        items.push_back(port.device.empty() ? port.name : port.name + std::string(porttext::kDeviceGap) + port.device);
    cPort->SetItems(std::move(items));
}

}  // namespace unit1

/*
 * Defines the constructors that fill the changelog records; texts are taken by value and moved
 * into the members, so a temporary argument costs no copy.
 */
#include "ridu_core/cl_records.h"

namespace CL {

OscProperties::OscProperties(std::string message, std::string networkId)
    : message_(std::move(message)), networkId_(std::move(networkId)) {}

OutputPath::OutputPath(std::string id_, std::string name_, std::string deviceId_, std::string deviceName_)
    : id(std::move(id_)), name(std::move(name_)), deviceId(std::move(deviceId_)), deviceName(std::move(deviceName_)) {}

// Port and transport are stored as given, without a range check.
NetworkPath::NetworkPath(std::string name, std::string networkId, std::string ipAddress, uint16_t port,
                         uint8_t transport)
    : name_(std::move(name)),
      networkId_(std::move(networkId)),
      ipAddress_(std::move(ipAddress)),
      port_(port),
      transport_(transport) {}

}  // namespace CL

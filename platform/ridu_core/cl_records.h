#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Plain records carried by changelog events and by the changelog itself. All are value types that travel
// through Qt signals (see the Qt metatype header), so each is default-constructible and copyable.
namespace CL {

// How one sound effect is played. Units: volume is a linear gain (1 = unchanged, 0 = silent); pan and reverb
// are fractions from 0 to 1 (pan 0.5 = centre); fadeIn and fadeOut are milliseconds; repeats is -1 for a loop
// without end, 0 to play once, n to play n more times. outputPath holds an output path's id, not its name.
struct SfxProperties {
    std::string name;
    std::string effectId;
    std::string outputPath;
    int effectIdIndex = 0;
    int repeats = 0;
    float volume = 1.0f;
    float pan = 0.5f;
    float reverb = 0.0f;
    uint16_t fadeIn = 0;
    uint16_t fadeOut = 0;

    bool operator==(const SfxProperties&) const = default;
};

// An OSC command (address and arguments as typed, e.g. "/ridu/volume -6") and the id of the network
// destination it is sent to.
class OscProperties {
public:
    OscProperties() = default;
    OscProperties(std::string message, std::string networkId);

    const std::string& Message() const { return message_; }
    const std::string& NetworkId() const { return networkId_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    void SetNetworkId(std::string networkId) { networkId_ = std::move(networkId); }

    bool operator==(const OscProperties&) const = default;

private:
    std::string message_;
    std::string networkId_;
};

// A named place where sounds are played, and the audio device of this machine that plays it (deviceId empty:
// the default device). All texts are UTF-8.
struct OutputPath {
    OutputPath() = default;
    OutputPath(std::string id, std::string name, std::string deviceId, std::string deviceName);

    std::string id;
    std::string name;
    std::string deviceId;
    std::string deviceName;

    bool operator==(const OutputPath&) const = default;
};

// A destination of OSC cues.
class NetworkPath {
public:
    static constexpr uint8_t kTransportUdp = 0;
    static constexpr uint8_t kTransportTcp = 1;

    NetworkPath() = default;
    NetworkPath(std::string name, std::string networkId, std::string ipAddress, uint16_t port,
                            uint8_t transport = kTransportUdp);

    const std::string& Name() const { return name_; }
    const std::string& NetworkId() const { return networkId_; }
    const std::string& IpAddress() const { return ipAddress_; }
    uint16_t Port() const { return port_; }
    // 1 (kTransportTcp): TCP; anything else: UDP.
    uint8_t Transport() const { return transport_; }
    bool IsTcp() const { return transport_ == kTransportTcp; }

    void SetName(std::string name) { name_ = std::move(name); }
    void SetNetworkId(std::string networkId) { networkId_ = std::move(networkId); }
    void SetIpAddress(std::string ipAddress) { ipAddress_ = std::move(ipAddress); }
    void SetPort(uint16_t port) { port_ = port; }
    void SetTransport(uint8_t transport) { transport_ = transport; }

    bool operator==(const NetworkPath&) const = default;

private:
    std::string name_;
    std::string networkId_;
    std::string ipAddress_;
    uint16_t port_ = 0;
    uint8_t transport_ = kTransportUdp;
};

using NetworkPathVectorT = std::vector<NetworkPath>;

}  // namespace CL

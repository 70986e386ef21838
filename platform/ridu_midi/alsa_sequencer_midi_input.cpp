/*
 * Receives events from an ALSA sequencer source and passes the decoded messages to a callback on a
 * thread of its own. The constructor opens the sequencer, creates a port and a stop descriptor,
 * and starts the thread only if all of that worked; otherwise it records a reason and leaves seq_
 * empty, which later calls test. Connect and Disconnect swap source and callback under the mutex
 * that the thread holds during a delivery.
 */
#include "ridu_midi/alsa_sequencer_midi_input.h"

#include "ridu_midi/internal/alsa_sequencer.h"

#include <cstdio>
#include <exception>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace ridu_midi {

AlsaSequencerMidiInput::AlsaSequencerMidiInput() {
    seq_ = internal::AlsaSequencer::Open(SND_SEQ_OPEN_INPUT, "pallado2 input", &reason_);
    if (!seq_) {
        return;
    }
    const int port = snd_seq_create_simple_port(seq_->Handle(), "commands",
                                                SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) {
        reason_ = std::string("cannot create an ALSA sequencer port: ") + snd_strerror(port);
        seq_.reset();
        return;
    }
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) {
        reason_ = "cannot create the input thread's stop signal";
        seq_.reset();
        return;
    }
    // Lets the inner loop of Run_ end once the queue is empty. A blocking read would hold the
    // thread there, where it cannot see the stop signal.
    snd_seq_nonblock(seq_->Handle(), 1);
    port_ = port;
    // Started last, because Run_ uses seq_ and stopFd_ without checking them.
    thread_ = std::thread([this] { Run_(); });
}

AlsaSequencerMidiInput::~AlsaSequencerMidiInput() {
    if (thread_.joinable()) {
        // An eventfd takes an 8-byte integer, and a nonzero value makes it readable, which wakes
        // the poll in Run_. The descriptor is closed only after the join, as the thread polls it
        // until then.
        const uint64_t one = 1;
        ssize_t written = write(stopFd_, &one, sizeof one);
        (void)written;
        thread_.join();
    }
    if (stopFd_ >= 0) {
        close(stopFd_);
    }
}

std::vector<MidiEndPoint> AlsaSequencerMidiInput::GetSources() {
    if (!seq_) {
        return {};
    }
    return seq_->ListPorts(SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
}

bool AlsaSequencerMidiInput::Connect(const MidiEndPoint& source, MessageCallback callback) {
    std::lock_guard lock(mutex_);
    // The old link goes before the new source is checked, so a failed Connect leaves nothing
    // connected.
    DisconnectLocked_();
    const std::optional<internal::AlsaAddress> address = internal::ParseAlsaUid(source.GetUid());
    if (!seq_ || !address) {
        return false;
    }
    if (snd_seq_connect_from(seq_->Handle(), port_, address->client, address->port) < 0) {
        return false;
    }
    connected_ = source;
    callback_ = std::move(callback);
    return true;
}

// The caller must hold mutex_; Connect and Disconnect both take it first.
void AlsaSequencerMidiInput::DisconnectLocked_() {
    if (connected_ && seq_) {
        if (auto address = internal::ParseAlsaUid(connected_->GetUid())) {
            snd_seq_disconnect_from(seq_->Handle(), port_, address->client, address->port);
        }
    }
    connected_.reset();
    callback_ = nullptr;
}

void AlsaSequencerMidiInput::Disconnect() {
    std::lock_guard lock(mutex_);
    DisconnectLocked_();
}

std::optional<MidiEndPoint> AlsaSequencerMidiInput::GetConnectedSource() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

void AlsaSequencerMidiInput::Run_() {
    const int count = snd_seq_poll_descriptors_count(seq_->Handle(), POLLIN);
    // One extra slot at index count holds the stop descriptor, behind those of the sequencer.
    std::vector<pollfd> fds(size_t(count) + 1);
    snd_seq_poll_descriptors(seq_->Handle(), fds.data(), unsigned(count), POLLIN);
    fds[size_t(count)] = pollfd{stopFd_, POLLIN, 0};
    while (true) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        // The stop signal is looked at before the events, so input still queued at shutdown is
        // dropped.
        if (fds[size_t(count)].revents & POLLIN) {
            return;
        }
        snd_seq_event_t* event = nullptr;
        // One wake-up can stand for several events, so the queue is drained before polling again.
        while (snd_seq_event_input(seq_->Handle(), &event) >= 0 && event != nullptr) {
            const std::optional<MidiMessage> message = internal::MessageFromAlsaEvent(*event);
            if (!message) {
                continue;
            }
            // The lock stays held while the callback runs. Disconnect on another thread thus waits
            // for a running delivery, and no call to the old callback follows its return.
            std::lock_guard lock(mutex_);
            if (!callback_) {
                continue;
            }
            // An exception leaving the thread function would terminate the process, so it is
            // reported here and the loop goes on with the next event.
            try {
                callback_(*message);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "MIDI input: the message callback failed: %s\n", error.what());
            } catch (...) {
                std::fprintf(stderr, "MIDI input: the message callback failed\n");
            }
        }
    }
}

}  // namespace ridu_midi

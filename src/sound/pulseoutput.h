#pragma once
// The default PulseAudio output through libpulse's asynchronous API, on a pa_mainloop that
// the player's own thread runs: no call waits for the server, so a stopped or vanished
// server never holds anything up and the output can always be torn down at once.

#include "sound/output.h"

#include <pulse/channelmap.h>
#include <pulse/mainloop-api.h>

#include <string>

struct pa_mainloop;
struct pa_context;
struct pa_stream;
struct pa_operation;
struct pa_server_info;
struct pa_sink_info;

namespace sound {

class PulseOutput final : public Output {
public:
    PulseOutput();
    ~PulseOutput() override;

    void wait(std::int64_t timeoutMs) override;
    void wake() override;
    void lookUp() override;
    Device device() override;
    AudioFormat format() override { return m_format; }
    void open() override;
    Stream stream() override;
    std::int64_t writable() override;
    void write(const float *frames, std::int64_t count) override;
    void drain() override;
    void close() override;
    void shutdown() override;

private:
    static void serverInfo(pa_context *context, const pa_server_info *info, void *self);
    static void sinkInfo(pa_context *context, const pa_sink_info *info, int eol, void *self);
    static void drained(pa_stream *stream, int success, void *self);
    static void woken(pa_mainloop_api *api, pa_io_event *event, int fd, pa_io_event_flags_t flags,
                      void *);
    static void forget(pa_operation *&operation);
    static void release(pa_operation *&operation);

    pa_mainloop *m_loop = nullptr;
    int m_wakeFd = -1;
    pa_io_event *m_wakeEvent = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    pa_operation *m_lookup = nullptr;
    pa_operation *m_drain = nullptr;
    Device m_device = Device::None;
    bool m_lookupWanted = false;
    bool m_drainWanted = false;
    bool m_drained = false;
    bool m_failed = false;
    AudioFormat m_format;
    pa_channel_map m_map{};
    std::string m_sink; // empty: the server's default
};

} // namespace sound

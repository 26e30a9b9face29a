/*
 * Drives PulseAudio playback without ever blocking on the server. The player's thread calls wait()
 * to run one pass of the main loop, and that pass runs the look-up and drain callbacks, which
 * update the state fields. The expected order is: lookUp(), then device() until it leaves Looking,
 * format(), open(), then stream() until Playing, writable() and write() to feed it, drain(), and
 * stream() again until Drained. Pending operations sit in m_lookup and m_drain: forget() cancels
 * one before its fields are reused, and release() drops one from inside its own callback. wake()
 * ends a wait() early through an eventfd that the loop watches.
 */
#include "sound/pulseoutput.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace sound {

namespace {

// What the stream asks the server to keep buffered: short, so a newer sound cuts in fast.
constexpr pa_usec_t TargetLatencyUs = 200 * 1000;

pa_sample_spec specOf(const AudioFormat &format)
{
    // Rate and channel count are narrowed to the struct's field widths; open() relies on
    // pa_sample_spec_valid to refuse what results.
    return {PA_SAMPLE_FLOAT32NE, std::uint32_t(format.sampleRate), std::uint8_t(format.channels)};
}

} // namespace

// pa_mainloop_wakeup() only interrupts a poll already under way: a wake-up that comes just
// before the loop polls would be lost, and with it a request or the player's end. A counter
// the loop watches keeps every wake-up until the loop has seen it.
PulseOutput::PulseOutput()
    : m_loop(pa_mainloop_new()), m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_loop && m_wakeFd >= 0) {
        pa_mainloop_api *api = pa_mainloop_get_api(m_loop);
        // While the counter is nonzero the descriptor stays readable, so a poll returns at once
        // even after an early wake(). If either allocation failed, m_wakeEvent stays null and
        // wait() falls back to short polls.
        m_wakeEvent = api->io_new(api, m_wakeFd, PA_IO_EVENT_INPUT, &PulseOutput::woken, nullptr);
    }
}

PulseOutput::~PulseOutput()
{
    // The stream and context are released before the loop they were created on is freed.
    shutdown();
    if (m_wakeEvent)
        pa_mainloop_get_api(m_loop)->io_free(m_wakeEvent);
    if (m_loop)
        pa_mainloop_free(m_loop);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void PulseOutput::woken(pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t, void *)
{
    // The read resets the counter to zero, so the next poll can sleep again.
    std::uint64_t count;
    (void)!::read(fd, &count, sizeof count);
}

void PulseOutput::wait(std::int64_t timeoutMs)
{
    // No wake-up counter: a wake-up may be missed, so look again every 20 ms.
    if (!m_wakeEvent)
        timeoutMs = timeoutMs < 0 ? 20 : std::min<std::int64_t>(timeoutMs, 20);
    if (m_loop) {
        const int timeoutUs =
            timeoutMs < 0 ? -1 : int(std::min<std::int64_t>(timeoutMs, 1000000) * 1000);
        // Callbacks run here, on the calling thread; if prepare or poll fails, nothing is
        // dispatched this pass.
        if (pa_mainloop_prepare(m_loop, timeoutUs) >= 0 && pa_mainloop_poll(m_loop) >= 0)
            pa_mainloop_dispatch(m_loop);
    } else {
        // With no loop there is no wake event either, so timeoutMs is already between 0 and 20
        // here.
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    }
}

void PulseOutput::wake()
{
    if (m_wakeFd >= 0) {
        // Several wakes before the loop runs add up and are cleared by a single read in woken().
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    } else if (m_loop) {
        pa_mainloop_wakeup(m_loop);
    }
}

// An operation given up on: its callback will not run.
void PulseOutput::forget(pa_operation *&operation)
{
    if (operation)
        pa_operation_cancel(operation);
    // The pointer is nulled, so a later forget or release does nothing.
    release(operation);
}

// An operation done with, from its own callback.
void PulseOutput::release(pa_operation *&operation)
{
    if (operation) {
        pa_operation_unref(operation);
        operation = nullptr;
    }
}

void PulseOutput::lookUp()
{
    // Cancelling any earlier look-up keeps its callback from overwriting the fresh result.
    forget(m_lookup);
    m_device = Device::Looking;
    m_lookupWanted = true;
    if (m_context) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        // A context that is connecting or ready is reused; device() asks for server info once it
        // is ready.
        if (state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED)
            return;
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    // A server that went away may be back: each look-up after a failure connects afresh.
    m_context = m_loop ? pa_context_new(pa_mainloop_get_api(m_loop), "Velmora") : nullptr;
    // With NOAUTOSPAWN no server is started. A connect that fails later shows up as FAILED in
    // device().
    if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        m_device = Device::None;
}

Output::Device PulseOutput::device()
{
    if (m_device != Device::Looking)
        return m_device;
    // m_context is set here, because lookUp sets None whenever it has no context.
    switch (pa_context_get_state(m_context)) {
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        m_device = Device::None;
        break;
    case PA_CONTEXT_READY:
        if (m_lookupWanted) {
            m_lookupWanted = false;
            // The request is made once per look-up; its answer arrives in serverInfo during a
            // later wait().
            m_lookup = pa_context_get_server_info(m_context, &PulseOutput::serverInfo, this);
            if (!m_lookup)
                m_device = Device::None;
        }
        break;
    default:
        break;
    }
    return m_device;
}

// The server's default sink, and its own format: a stream in exactly that format is played
// as it is, never converted by the server.
void PulseOutput::serverInfo(pa_context *context, const pa_server_info *info, void *self)
{
    auto *out = static_cast<PulseOutput *>(self);
    // Once the callback has run, the operation is finished, so it is only unreferenced, not
    // cancelled.
    out->release(out->m_lookup);
    if (!info) {
        out->m_device = Device::None;
        return;
    }
    // The server's default format, for a server with no default sink.
    out->m_format = {int(info->sample_spec.rate), int(info->sample_spec.channels)};
    out->m_map = info->channel_map;
    out->m_sink = info->default_sink_name ? info->default_sink_name : "";
    if (out->m_sink.empty()) {
        out->m_device = Device::Ready;
        return;
    }
    out->m_lookup = pa_context_get_sink_info_by_name(context, out->m_sink.c_str(),
                                                     &PulseOutput::sinkInfo, self);
    // If the sink query cannot be sent, the server's format stands.
    if (!out->m_lookup)
        out->m_device = Device::Ready;
}

void PulseOutput::sinkInfo(pa_context *, const pa_sink_info *info, int eol, void *self)
{
    auto *out = static_cast<PulseOutput *>(self);
    // libpulse calls this once per matching sink and then again with eol nonzero. An error or an
    // unknown sink leaves the server's format in place.
    if (info && eol == 0) {
        out->m_format = {int(info->sample_spec.rate), int(info->sample_spec.channels)};
        out->m_map = info->channel_map;
        return;
    }
    out->release(out->m_lookup);
    out->m_device = Device::Ready;
}

void PulseOutput::open()
{
    close();
    const pa_sample_spec spec = specOf(m_format);
    // The map is passed only if it has as many channels as the spec; otherwise null lets libpulse
    // choose one.
    m_failed = !pa_sample_spec_valid(&spec) || !m_context
        || !(m_stream = pa_stream_new(m_context, "time.wav", &spec,
                                      pa_channel_map_valid(&m_map) && m_map.channels == spec.channels
                                          ? &m_map
                                          : nullptr));
    if (m_failed)
        return;
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    // For example, 48000 Hz stereo float gives 0.2 × 48000 × 8 = 76,800 bytes. Fields set to -1
    // keep the server's defaults.
    attr.tlength = std::uint32_t(pa_usec_to_bytes(TargetLatencyUs, &spec));
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    m_failed = pa_stream_connect_playback(m_stream, m_sink.empty() ? nullptr : m_sink.c_str(),
                                          &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr)
        < 0;
}

Output::Stream PulseOutput::stream()
{
    if (m_failed || !m_stream)
        return Stream::Failed;
    const pa_stream_state_t state = pa_stream_get_state(m_stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        return Stream::Failed;
    if (state != PA_STREAM_READY)
        return Stream::Starting;
    // Draining waits for a ready stream. A drain that cannot be sent counts as done, so the player
    // is not left waiting forever.
    if (m_drainWanted && state == PA_STREAM_READY) {
        m_drainWanted = false;
        m_drain = pa_stream_drain(m_stream, &PulseOutput::drained, this);
        if (!m_drain)
            m_drained = true;
    }
    return m_drained ? Stream::Drained : Stream::Playing;
}

void PulseOutput::drained(pa_stream *, int, void *self)
{
    auto *out = static_cast<PulseOutput *>(self);
    out->release(out->m_drain);
    // The success flag is ignored, so even a failed drain ends playback.
    out->m_drained = true;
}

std::int64_t PulseOutput::writable()
{
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return 0;
    const size_t bytes = pa_stream_writable_size(m_stream);
    if (bytes == size_t(-1))
        return 0;
    // For example, 4800 bytes of stereo float is 600 frames.
    return std::int64_t(bytes / (sizeof(float) * size_t(m_format.channels)));
}

void PulseOutput::write(const float *frames, std::int64_t count)
{
    if (m_stream && count > 0
        && pa_stream_write(m_stream, frames, size_t(count) * sizeof(float) * size_t(m_format.channels),
                           nullptr, 0, PA_SEEK_RELATIVE)
            < 0)
        m_failed = true;
}

void PulseOutput::drain()
{
    m_drainWanted = true;
}

void PulseOutput::close()
{
    // Cancelled so that drained() cannot mark a later stream as done.
    forget(m_drain);
    m_drainWanted = false;
    m_drained = false;
    m_failed = false;
    if (m_stream) {
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
}

void PulseOutput::shutdown()
{
    close();
    forget(m_lookup);
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    // Any look-up still polling sees None rather than touching the freed context.
    m_device = Device::None;
}

} // namespace sound

#pragma once
// The time limit of a mail or an upload as the operator reads it: the seconds
// no byte moved on the line, in either direction. What the program has handed
// to the socket is not what has moved: a large attachment on a slow line sits
// in the machine's buffers for many seconds after libcurl has written it, and
// the server's answer comes only once those buffers have drained. So the
// watch asks the socket itself (the bytes the server acknowledged, the bytes
// it sent) besides libcurl's own counters, and counts a buffer still draining
// as progress.
//
// One watch serves one transfer: `vigilar` sets the handle's progress and
// socket callbacks and starts a small thread that looks at the sockets ten
// times a second. After `segundos` without any byte moving it cuts the
// connection at once, wherever libcurl is waiting (a command's answer, the
// answer to the message, the goodbye), and the transfer ends with a failure;
// `vencido()` then tells it was silence. The watch must outlive the handle
// (curl_easy_cleanup closes the sockets through it).
#include <QElapsedTimer>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <curl/curl.h>

namespace sending {

class VigiaSilencio {
public:
    explicit VigiaSilencio(int segundos);
    ~VigiaSilencio();
    VigiaSilencio(const VigiaSilencio &) = delete;
    VigiaSilencio &operator=(const VigiaSilencio &) = delete;

    // Installs the watch on `c` and starts counting. Uses the handle's
    // XFERINFO, NOPROGRESS, SOCKOPT and CLOSESOCKET options. Once only.
    void vigilar(CURL *c);
    bool vencido() const { return m_vencido; }
    int segundos() const { return m_segundos; }
    // Ends the connection now, without waiting for anything more from the
    // server (the goodbye, once nothing it could say matters); not a silence.
    void cortar();
    // When the watch gave up on a silence: whether every byte written had
    // been acknowledged by the server's machine at that moment (nothing of
    // the message was still waiting in this machine's buffers).
    bool todoEntregadoAlVencer() const { return m_entregadoAlVencer; }

private:
    static int progreso(void *yo, curl_off_t, curl_off_t bajados, curl_off_t, curl_off_t subidos);
    static int alAbrirSocket(void *yo, curl_socket_t s, curlsocktype tipo);
    static int alCerrarSocket(void *yo, curl_socket_t s);
    void vigilia();
    // Everything that moved so far: libcurl's counters and each socket's
    // (with m_mutex held).
    quint64 movido() const;

    const int m_segundos;
    std::atomic<quint64> m_contadores{0}; // libcurl's bytes, both ways
    std::atomic<bool> m_vencido{false};
    std::atomic<bool> m_entregadoAlVencer{false};
    std::mutex m_mutex;
    std::condition_variable m_aviso;
    bool m_fin = false;             // under m_mutex
    QList<curl_socket_t> m_sockets; // under m_mutex
    std::thread m_hilo;
};

} // namespace sending

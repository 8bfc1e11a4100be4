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
    // The program was asked to end (a termination signal) while the transfer
    // waited: the watch cut the connection at once, as after a silence.
    bool interrumpido() const { return m_interrumpido; }
    int segundos() const { return m_segundos; }
    // Ends the connection now, without waiting for anything more from the
    // server (the goodbye, once nothing it could say matters); not a silence.
    void cortar();
    // Whether every byte this machine wrote on the transfer's connections
    // before the goodbye (for a mail: the message and its final dot) had been
    // acknowledged by the server's machine when each connection ended:
    // nothing was still waiting in this machine's buffers, nor on its way.
    // Read once the handle is cleaned up.
    //
    // Two kernel figures of each socket, both counted from the start of the
    // connection: the bytes written (tcpi_bytes_acked + SIOCOUTQ, that is
    // write_seq) and the bytes acknowledged (tcpi_bytes_acked, snd_una).
    // The bytes written are counted each time libcurl reports progress (it
    // does after every wait's poll, so once the final dot was written and
    // before it reads the failure), once more when the watch cuts a silence
    // (before the cut's own FIN), and never after the goodbye: what goes
    // after the message (QUIT, which libcurl still sends after the server
    // closed its side; a TLS closing alert as the socket closes) is no part
    // of it and is never acknowledged by a server that went away. The bytes acknowledged are read as libcurl closes
    // the socket: a reset from the server leaves both figures as they stood
    // when it came (only the queue of segments is emptied, and tcpi_unacked
    // with it), and no write goes through after it.
    bool todoAcusado() const;
    // Those bytes written and not acknowledged, summed over the sockets that
    // ended; -1 while none ended or one could not be asked.
    qint64 sinAcuse() const;

private:
    static int progreso(void *yo, curl_off_t, curl_off_t bajados, curl_off_t, curl_off_t subidos);
    static int alAbrirSocket(void *yo, curl_socket_t s, curlsocktype tipo);
    static int alCerrarSocket(void *yo, curl_socket_t s);
    void vigilia();
    struct Cuenta {
        qint64 escritos = -1; // bytes written (write_seq), -1: unknown
        qint64 acusados = -1; // bytes the other machine acknowledged (snd_una)
    };
    // What the kernel says of `s`; a connection never made counts nothing.
    static Cuenta cuenta(curl_socket_t s);
    // Counts the bytes written on each socket, unless the goodbye was sent
    // (with m_mutex held).
    void contarEscritos();
    // Cuts the sockets (shut down both ways); what was written counts no
    // further. A silence counts it once more first (nothing else was
    // written since); the goodbye does not (QUIT went out already).
    void cortarSockets(bool contarAntes);
    // Everything that moved so far: libcurl's counters and each socket's
    // (with m_mutex held).
    quint64 movido() const;

    const int m_segundos;
    std::atomic<quint64> m_contadores{0}; // libcurl's bytes, both ways
    std::atomic<bool> m_vencido{false};
    std::atomic<bool> m_interrumpido{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_aviso;
    struct Socket {
        curl_socket_t s;
        qint64 escritos = -1; // bytes written before the goodbye, as last counted
    };
    bool m_fin = false;       // under m_mutex
    bool m_despedida = false; // the goodbye was sent or the line cut (under m_mutex)
    QList<Socket> m_sockets;  // under m_mutex
    int m_terminados = 0;     // sockets closed (under m_mutex)
    qint64 m_sinAcuse = 0;    // their bytes not acknowledged, -1 once unknown (under m_mutex)
    std::thread m_hilo;
};

} // namespace sending

#include "VigiaSilencio.h"

#include "ProgramEnd.h"

#include <QtGlobal>

#include <chrono>
#include <cstddef>

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sending {

namespace {
constexpr std::chrono::milliseconds kMirada{100}; // how often the sockets are looked at
}

VigiaSilencio::VigiaSilencio(int segundos) : m_segundos(qMax(segundos, 1)) {}

VigiaSilencio::~VigiaSilencio()
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_fin = true;
    }
    m_aviso.notify_all();
    if (m_hilo.joinable())
        m_hilo.join();
}

void VigiaSilencio::vigilar(CURL *c)
{
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progreso);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, alAbrirSocket);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, alCerrarSocket);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, this);
    if (!m_hilo.joinable())
        m_hilo = std::thread([this] { vigilia(); });
}

void VigiaSilencio::cortar()
{
    std::lock_guard<std::mutex> l(m_mutex);
    cortarSockets(false);
}

VigiaSilencio::Cuenta VigiaSilencio::cuenta(curl_socket_t s)
{
    tcp_info info{};
    socklen_t largo = sizeof info;
    if (getsockopt(s, IPPROTO_TCP, TCP_INFO, &info, &largo) != 0
        || largo < socklen_t(offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked))
        return {};
    // A socket whose connection was never made (an address that refused
    // it) carried nothing: its SYN, never acknowledged, is not counted.
    if (info.tcpi_bytes_acked == 0)
        return {0, 0};
    int enCola = 0; // write_seq - snd_una
    if (ioctl(s, SIOCOUTQ, &enCola) != 0 || enCola < 0)
        return {};
    return {qint64(info.tcpi_bytes_acked) + enCola, qint64(info.tcpi_bytes_acked)};
}

void VigiaSilencio::contarEscritos()
{
    if (m_despedida)
        return;
    for (Socket &k : m_sockets) {
        const qint64 escritos = cuenta(k.s).escritos;
        if (escritos >= 0)
            k.escritos = escritos;
    }
}

void VigiaSilencio::cortarSockets(bool contarAntes)
{
    if (contarAntes)
        contarEscritos();
    m_despedida = true;
    for (const Socket &k : m_sockets)
        shutdown(k.s, SHUT_RDWR);
}

bool VigiaSilencio::todoAcusado() const
{
    return sinAcuse() == 0;
}

qint64 VigiaSilencio::sinAcuse() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_terminados > 0 ? m_sinAcuse : -1;
}

int VigiaSilencio::alAbrirSocket(void *yo, curl_socket_t s, curlsocktype)
{
    auto *v = static_cast<VigiaSilencio *>(yo);
    std::lock_guard<std::mutex> l(v->m_mutex);
    v->m_sockets.append(Socket{s});
    return CURL_SOCKOPT_OK;
}

int VigiaSilencio::alCerrarSocket(void *yo, curl_socket_t s)
{
    auto *v = static_cast<VigiaSilencio *>(yo);
    std::lock_guard<std::mutex> l(v->m_mutex);
    for (qsizetype i = 0; i < v->m_sockets.size(); ++i) {
        if (v->m_sockets.at(i).s != s)
            continue;
        // Asked before the descriptor goes. What the server's machine
        // acknowledged stops growing when the connection ends (a reset
        // leaves it as it stood); what counts as written is what was written
        // before the goodbye.
        const Cuenta ahora = cuenta(s);
        qint64 escritos = v->m_sockets.at(i).escritos;
        if (escritos < 0 && !v->m_despedida)
            escritos = ahora.escritos;
        if (ahora.escritos == 0)
            escritos = 0; // never connected
        const qint64 falta = escritos < 0 || ahora.acusados < 0 ? -1 : qMax<qint64>(escritos - ahora.acusados, 0);
        v->m_sinAcuse = falta < 0 || v->m_sinAcuse < 0 ? -1 : v->m_sinAcuse + falta;
        ++v->m_terminados;
        v->m_sockets.removeAt(i);
        break;
    }
    return close(s);
}

int VigiaSilencio::progreso(void *yo, curl_off_t, curl_off_t bajados, curl_off_t, curl_off_t subidos)
{
    auto *v = static_cast<VigiaSilencio *>(yo);
    v->m_contadores = quint64(bajados) + quint64(subidos);
    {
        // libcurl calls this while it waits for each answer, after it has
        // written what goes before it (the final dot before the answer to
        // the message): the bytes written are counted here.
        std::lock_guard<std::mutex> l(v->m_mutex);
        v->contarEscritos();
    }
    return v->m_vencido || v->m_interrumpido ? 1 : 0;
}

quint64 VigiaSilencio::movido() const
{
    quint64 total = m_contadores;
    for (const Socket &k : m_sockets) {
        const curl_socket_t s = k.s;
        // What the server acknowledged grows while the buffers drain toward
        // it; what it sent counts whether or not libcurl has read it yet.
        tcp_info info{};
        socklen_t largo = sizeof info;
        if (getsockopt(s, IPPROTO_TCP, TCP_INFO, &info, &largo) == 0
            && largo >= socklen_t(offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received))
            total += info.tcpi_bytes_acked + info.tcpi_bytes_received;
    }
    return total;
}

void VigiaSilencio::vigilia()
{
    std::unique_lock<std::mutex> l(m_mutex);
    QElapsedTimer quieto;
    quieto.start();
    quint64 ultimo = movido();
    const qint64 limite = qint64(m_segundos) * 1000;
    while (!m_fin) {
        m_aviso.wait_for(l, kMirada);
        if (m_fin)
            return;
        if (platform::endRequested()) {
            // The program is asked to end: the transfer stops now, not when
            // the limit runs out, and the event loop ends the program.
            m_interrumpido = true;
            cortarSockets(true);
            return;
        }
        const quint64 ahora = movido();
        if (ahora != ultimo) {
            ultimo = ahora;
            quieto.start();
        } else if (quieto.elapsed() >= limite) {
            // Silent for the whole limit: the connection is cut, so libcurl
            // stops waiting at once and waits for nothing more (not even the
            // answer to its goodbye). Each socket is asked what it still held
            // before the cut adds a FIN of its own.
            m_vencido = true;
            cortarSockets(true);
            return;
        }
    }
}

} // namespace sending

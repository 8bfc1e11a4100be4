#include "VigiaSilencio.h"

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
    for (const curl_socket_t s : m_sockets)
        shutdown(s, SHUT_RDWR);
}

int VigiaSilencio::alAbrirSocket(void *yo, curl_socket_t s, curlsocktype)
{
    auto *v = static_cast<VigiaSilencio *>(yo);
    std::lock_guard<std::mutex> l(v->m_mutex);
    v->m_sockets << s;
    return CURL_SOCKOPT_OK;
}

int VigiaSilencio::alCerrarSocket(void *yo, curl_socket_t s)
{
    auto *v = static_cast<VigiaSilencio *>(yo);
    std::lock_guard<std::mutex> l(v->m_mutex);
    v->m_sockets.removeAll(s);
    return close(s);
}

int VigiaSilencio::progreso(void *yo, curl_off_t, curl_off_t bajados, curl_off_t, curl_off_t subidos)
{
    auto *v = static_cast<VigiaSilencio *>(yo);
    v->m_contadores = quint64(bajados) + quint64(subidos);
    return v->m_vencido ? 1 : 0;
}

quint64 VigiaSilencio::movido() const
{
    quint64 total = m_contadores;
    for (const curl_socket_t s : m_sockets) {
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
        const quint64 ahora = movido();
        if (ahora != ultimo) {
            ultimo = ahora;
            quieto.start();
        } else if (quieto.elapsed() >= limite) {
            // Silent for the whole limit: the connection is cut, so libcurl
            // stops waiting at once and waits for nothing more (not even the
            // answer to its goodbye).
            bool entregado = true;
            for (const curl_socket_t s : m_sockets) {
                int pendientes = 0; // written but not yet acknowledged by the server's machine
                entregado = entregado && ioctl(s, SIOCOUTQ, &pendientes) == 0 && pendientes == 0;
            }
            m_entregadoAlVencer = entregado;
            m_vencido = true;
            for (const curl_socket_t s : m_sockets)
                shutdown(s, SHUT_RDWR);
            return;
        }
    }
}

} // namespace sending

#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <vector>

namespace korvalt::test {

// A minimal HTTP/1.1 server on 127.0.0.1 for tests: records every request and answers each with
// the configured status and body (or what the handler answers for it), then closes the connection.
class LocalHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Answer {
        int status = 200;
        QByteArray body;
        bool silent = false; // never answers and keeps the connection open
        QByteArray location = {}; // a "Location" header, for a redirect
        bool cutShort = false; // announces twice the body's length, sends the body and closes
    };

    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    void setResponse(int status, QByteArray body)
    {
        m_status = status;
        m_body = std::move(body);
    }

    void setHandler(std::function<Answer(const Request &request)> handler) { m_handler = std::move(handler); }

    const std::vector<Request> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer = QByteArray()]() mutable {
            buffer += socket->readAll();
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            Request request = parseHead(buffer.left(headerEnd));
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            if (buffer.size() < headerEnd + 4 + length)
                return;
            request.body = buffer.mid(headerEnd + 4, length);
            buffer.clear();
            const Answer answer = m_handler ? m_handler(request) : Answer {m_status, m_body};
            m_requests.push_back(std::move(request));
            if (answer.silent)
                return;
            const QByteArray location
                = answer.location.isEmpty() ? QByteArray() : "Location: " + answer.location + "\r\n";
            socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n" + location
                + "Content-Length: " + QByteArray::number(answer.body.size() * (answer.cutShort ? 2 : 1))
                + "\r\nConnection: close\r\n\r\n" + answer.body);
            socket->disconnectFromHost();
        });
    }

    static Request parseHead(const QByteArray &head)
    {
        Request request;
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        return request;
    }

    QTcpServer m_server;
    int m_status = 200;
    QByteArray m_body;
    std::function<Answer(const Request &request)> m_handler;
    std::vector<Request> m_requests;
};

} // namespace korvalt::test

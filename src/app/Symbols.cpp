#include "app/Symbols.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>

Q_LOGGING_CATEGORY(lcSymbols, KORVALT_APP_ID ".Symbols")

namespace korvalt {

QIcon symbolIcon(const QString &name, const QColor &color)
{
    QSvgRenderer renderer(QStringLiteral(":/symbols/%1.svg").arg(name));
    if (!renderer.isValid()) {
        qCWarning(lcSymbols, "No symbol named %s", qUtf8Printable(name));
        return {};
    }
    QIcon icon;
    for (const int extent : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(extent, extent);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // The drawings are black on clear; keep their coverage and take the colour asked for.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace korvalt

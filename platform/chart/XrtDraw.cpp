/*
 * Renders an XrtChart as a raster image, an SVG document, onto a caller's painter or DC, onto the
 * clipboard or into a BMP file. Every path first calls useQtTextMetrics on the chart, then draws
 * it with a ChartRenderer. renderChartImage and renderChartSvg are the shared renderers. The
 * handle-based entry points resolve the chart through xrtChart and return 1 on success, or 0 for
 * an unknown handle, an unsupported format or a failed step.
 */
#include "platform/chart/XrtDraw.h"

#include "platform/chart/ChartRenderer.h"
#include "platform/chart/Xrt.h"
#include "platform/framework/CDC.h"
#include "platform/win/FileUtil.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

#include <string_view>

namespace platform::chart {

QImage renderChartImage(XrtChart& chart)
{
    useQtTextMetrics(chart);
    // The max keeps the image at least one pixel each way, so a chart of 0 by 300 pixels yields a
    // 1 by 300 image.
    QImage image(std::max(1, chart.widthPx()), std::max(1, chart.heightPx()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ChartRenderer renderer;
    renderer.draw(painter, chart);
    painter.end();
    return image;
}

QByteArray renderChartSvg(XrtChart& chart)
{
    useQtTextMetrics(chart);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(chart.widthPx(), chart.heightPx()));
    svg.setViewBox(QRect(0, 0, chart.widthPx(), chart.heightPx()));
    QPainter painter(&svg);
    ChartRenderer renderer;
    renderer.draw(painter, chart);
    // Ending the painter makes the generator finish the SVG document, so the buffer is complete
    // when it is read next.
    painter.end();
    return buffer.data();
}

int XrtDrawToDC(XrtHandle chart, QPainter* painter, int format, int scale, int left, int top,
                int width, int height)
{
    XrtChart* c = xrtChart(chart);
    if (!c || !painter || !painter->isActive() || width <= 0 || height <= 0 ||
        (format != kXrtDrawBitmap && format != kXrtDrawPicture))
        return 0;
    useQtTextMetrics(*c);
    QRectF target(left, top, width, height);
    // Without scale-to-fit, the target keeps left and top but takes the chart's own size: a 640 by
    // 480 chart ignores a given 200 by 100.
    if (scale != kXrtDrawScaleToFit)
        target.setSize(QSizeF(c->widthPx(), c->heightPx()));
    if (format == kXrtDrawBitmap) {
        painter->drawImage(target, renderChartImage(*c));
        return 1;
    }
    ChartRenderer renderer;
    // The picture format draws vectors straight onto the caller's painter instead of a scaled
    // bitmap.
    renderer.draw(*painter, *c, target);
    return 1;
}

int XrtDrawToDC(XrtHandle chart, platform::framework::CDC* dc, int format, int scale, int left,
                int top, int width, int height)
{
    // The DC's device coordinates are its painter's coordinates.
    if (!dc)
        return 0;
    return XrtDrawToDC(chart, dc->painter(), format, scale, left, top, width, height);
}

int XrtDrawToClipboard(XrtHandle chart, int format)
{
    XrtChart* c = xrtChart(chart);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!c || !clipboard || (format != kXrtDrawBitmap && format != kXrtDrawPicture))
        return 0;
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(renderChartImage(*c));
    // The bitmap is set for both formats, so a reader without SVG support still gets an image.
    if (format == kXrtDrawPicture)
        mime->setData(QStringLiteral("image/svg+xml"), renderChartSvg(*c));
    // The clipboard takes ownership of the mime data.
    clipboard->setMimeData(mime.release());
    return 1;
}

int XrtDrawToFile(XrtHandle chart, const char* path, int format)
{
    XrtChart* c = xrtChart(chart);
    if (!c || !path || !*path || format != kXrtDrawBitmap)
        return 0;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into memory first means nothing is written to the path when encoding fails.
    if (!renderChartImage(*c).save(&buffer, "BMP"))
        return 0;
    // Through the system's one whole-file writer: a read-only file is kept, a symbolic link
    // is written through and the old file's mode stays.
    platform::win::AtomicReplace file(path);
    if (file.open() != 0 ||
        file.write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))) != 0)
        return 0;
    return file.commit() == 0 ? 1 : 0;
}

} // namespace platform::chart

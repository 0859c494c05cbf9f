#include "framework/qt/painter_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>
#include <memory>

#include "framework/atomic_file.h"
#include "framework/qt/painter_dc.h"

namespace {

enum class FileKind { Png, Svg, Unknown };

FileKind KindOf(const std::string& path) {
    const QString name = QString::fromStdString(path);
    if (name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        return FileKind::Png;
    }
    if (name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        return FileKind::Svg;
    }
    return FileKind::Unknown;
}

// Text needs a GUI application object; makes one when there is none.
class GuiApplicationScope {
public:
    GuiApplicationScope() {
        if (QCoreApplication::instance() != nullptr) {
            return;
        }
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    bool HasGui() const { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

private:
    int m_argc = 1;
    char m_name[8] = "wqdtool";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

void DrawOn(QPaintDevice& device, CSize size, const std::function<void(CDC&)>& draw) {
    QPainter painter(&device);
    painter.fillRect(0, 0, size.cx, size.cy, Qt::white);
    CPainterDC dc(painter, size);
    draw(dc);
}

bool Fail(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

}  // namespace

bool SaveDrawing(const std::string& path, CSize size, const std::function<void(CDC&)>& draw,
                 std::string* error) {
    const FileKind kind = KindOf(path);
    if (kind == FileKind::Unknown) {
        return Fail(error, "unknown image type of '" + path + "' (use .png or .svg)");
    }
    if (size.cx <= 0 || size.cy <= 0) {
        return Fail(error, "image size must be positive");
    }
    GuiApplicationScope app;
    if (!app.HasGui()) {
        return Fail(error, "drawing text needs a GUI application object");
    }
    // The picture is made in memory; the file then gets it at once.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (kind == FileKind::Png) {
        QImage image(size.cx, size.cy, QImage::Format_RGB32);
        if (image.isNull()) {
            return Fail(error, "image too large");
        }
        DrawOn(image, size, draw);
        if (!image.save(&buffer, "PNG")) {
            return Fail(error, "cannot encode the PNG image");
        }
    } else {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(size.cx, size.cy));
        generator.setViewBox(QRect(0, 0, size.cx, size.cy));
        generator.setResolution(96);  // one unit per pixel of a common screen
        generator.setTitle(QStringLiteral("WQD"));
        generator.setDescription(QStringLiteral("Measurement drawn by WQD"));
        DrawOn(generator, size, draw);
    }
    const std::string failure = ReplaceFileAtomically(
        path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return failure.empty() || Fail(error, failure);
}

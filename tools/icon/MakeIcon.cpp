// Writes the program icon as a Windows icon file (16, 32 and 48 pixels,
// each stored as PNG) from the same drawing the Qt backend shows, for the
// Windows program's icon resource:
//   kelvorin_make_icon src/app/dialog/win32/kelvorin.ico
#include <QBuffer>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>
#include <vector>

namespace kelvorin::ui {
QPixmap DrawProgramIcon(int size);
}

namespace {

void PutLE(std::vector<unsigned char>& out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvorin_make_icon OUTPUT.ico\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int sizes[] = {16, 32, 48};
    std::vector<QByteArray> images;
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        kelvorin::ui::DrawProgramIcon(size).toImage().save(&buffer, "PNG");
        images.push_back(png);
    }
    std::vector<unsigned char> out;
    PutLE(out, 0, 2);  // reserved
    PutLE(out, 1, 2);  // an icon
    PutLE(out, static_cast<unsigned>(images.size()), 2);
    unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        PutLE(out, static_cast<unsigned>(sizes[i]), 1);  // width
        PutLE(out, static_cast<unsigned>(sizes[i]), 1);  // height
        PutLE(out, 0, 1);                                // no palette
        PutLE(out, 0, 1);                                // reserved
        PutLE(out, 1, 2);                                // planes
        PutLE(out, 32, 2);                               // bits per pixel
        PutLE(out, static_cast<unsigned>(images[i].size()), 4);
        PutLE(out, offset, 4);
        offset += static_cast<unsigned>(images[i].size());
    }
    for (const QByteArray& png : images) out.insert(out.end(), png.begin(), png.end());
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}

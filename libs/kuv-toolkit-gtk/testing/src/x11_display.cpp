/*
 * Lists, closes, resizes and photographs the windows of an X server over a connection that lives
 * as long as the X11Display. A listing walks the direct children of the root window and keeps
 * those that can be seen, and the window ids it gives are what the closing and resizing calls
 * take. Errors on the connection are ignored, so a window that vanishes midway shows as a failed
 * call or an empty value and does not end the process.
 */
#include <kuv/toolkit-gtk/testing/x11_display.hpp>

#include "x11_connection.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <stdexcept>

namespace kuv::gtk::testing {
namespace {

// Gives an empty title when the property is missing or of another type, or when the window is
// gone.
std::string window_title(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string title;
    // The length is counted in 32-bit units, so 4096 reads at most 16384 bytes of title.
    if (XGetWindowProperty(display, window, name, 0, 4096, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return title;
}

long window_pid(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom pid = XInternAtom(display, "_NET_WM_PID", False);
    long value = 0;
    if (XGetWindowProperty(display, window, pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // Xlib hands out format-32 data as an array of long, even where a long has 64 bits, so it
        // must be read as one. In any other shape the process id stays 0.
        if (count == 1 && format == 32) value = *reinterpret_cast<const long*>(data);
        XFree(data);
    }
    return value;
}

// The bits of a channel as an 8-bit value.
unsigned char channel(unsigned long pixel, unsigned long mask) {
    // With no bit set, the search below for the lowest one would not end.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    // The channel's own maximum scales it to 255. For the mask 0xF800 the shift is 11 and the
    // maximum 31, so a field of 31 gives 255 and one of 16 gives 16 * 255 / 31 = 131.
    const unsigned long max = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

X11Display::X11Display(const std::string& name) : m_display(open_tolerant_display(name)) {}

X11Display::~X11Display() { close_tolerant_display(m_display); }

std::vector<X11Window> X11Display::viewable_windows() const {
    std::vector<X11Window> found;
    Window root = DefaultRootWindow(m_display), parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, root, &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window may have closed since the tree was read; it is left out and the others are
        // still listed.
        if (!XGetWindowAttributes(m_display, children[i], &attributes)) continue;
        if (attributes.map_state != IsViewable || attributes.c_class != InputOutput) continue;
        found.push_back({children[i], window_pid(m_display, children[i]), window_title(m_display, children[i]),
                         attributes.width, attributes.height, true});
    }
    if (children) XFree(children);
    return found;
}

// Asks the way a window manager does: the program receives WM_DELETE_WINDOW and decides for
// itself, so the window may still be open on return.
void X11Display::request_close(unsigned long window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    // No reply is awaited here, so without the flush the request could stay in Xlib's output
    // buffer.
    XFlush(m_display);
}

void X11Display::resize(unsigned long window, unsigned width, unsigned height) const {
    XResizeWindow(m_display, window, width, height);
    XFlush(m_display);
}

bool X11Display::save_screenshot(const std::filesystem::path& png) const {
    const Window root = DefaultRootWindow(m_display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, root, &attributes)) return false;
    XImage* image = XGetImage(m_display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, attributes.width, attributes.height);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    // A true-colour screen gives the channels by mask; a palette screen
    // (Xvfb's default depth of 8) by its colour map.
    const bool palette = image->red_mask == 0;
    std::vector<XColor> colours;
    if (palette) {
        // A depth of 8 gives 256 entries; the cap at 16 bits keeps the table to 65536.
        colours.resize(std::size_t{1} << std::min(image->depth, 16));
        for (std::size_t i = 0; i < colours.size(); ++i) colours[i].pixel = i;
        XQueryColors(m_display, DefaultColormap(m_display, DefaultScreen(m_display)), colours.data(),
                     static_cast<int>(colours.size()));
    }
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Rows are found by the stride, since a pixbuf may pad each row beyond its width times
            // 3 bytes.
            guchar* out = pixels + y * stride + x * 3;
            if (palette) {
                const XColor& colour = colours[pixel < colours.size() ? pixel : 0];
                // X colour values have 16 bits; the high byte is the 8-bit value, so 0xFFFF
                // becomes 255.
                out[0] = static_cast<guchar>(colour.red >> 8);
                out[1] = static_cast<guchar>(colour.green >> 8);
                out[2] = static_cast<guchar>(colour.blue >> 8);
                continue;
            }
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    const bool saved = gdk_pixbuf_save(pixbuf, png.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved;
}

} // namespace kuv::gtk::testing

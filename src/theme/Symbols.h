#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <cstddef>
#include <vector>

namespace korvalt {

// How a symbol is drawn from its glyph: filled, or as the glyph's outline where the font has one
// glyph for both variants of a symbol ("pin", "pin.fill").
enum class SymbolStyle { filled, outlined };

struct SymbolGlyph {
    const char *name;
    char16_t glyph; // in the bundled icon font (Font Awesome 4.7, from Debian's fonts-font-awesome)
    SymbolStyle style;
};

namespace detail {

inline constexpr SymbolGlyph symbolTable[] {
    {"arrow.triangle.2.circlepath", 0xf021, SymbolStyle::filled}, // refresh
    {"arrow.up.forward.app", 0xf08e, SymbolStyle::filled}, // external-link
    {"arrow.uturn.backward", 0xf112, SymbolStyle::filled}, // reply
    {"character", 0xf031, SymbolStyle::filled}, // font
    {"checkmark", 0xf00c, SymbolStyle::filled}, // check
    {"checkmark.circle.fill", 0xf058, SymbolStyle::filled}, // check-circle
    {"checkmark.seal.fill", 0xf0a3, SymbolStyle::filled}, // certificate
    {"chevron.left.forwardslash.chevron.right", 0xf121, SymbolStyle::filled}, // code
    {"chevron.up.chevron.down", 0xf0dc, SymbolStyle::filled}, // sort
    {"clipboard", 0xf0ea, SymbolStyle::filled}, // clipboard
    {"curlybraces", 0xf1c9, SymbolStyle::filled}, // file-code-o
    {"doc", 0xf016, SymbolStyle::filled}, // file-o
    {"doc.on.doc", 0xf0c5, SymbolStyle::filled}, // files-o
    {"doc.text", 0xf0f6, SymbolStyle::filled}, // file-text-o
    {"envelope", 0xf003, SymbolStyle::filled}, // envelope-o
    {"exclamationmark.triangle.fill", 0xf071, SymbolStyle::filled}, // exclamation-triangle
    {"folder", 0xf114, SymbolStyle::filled}, // folder-o
    {"gear", 0xf013, SymbolStyle::filled}, // cog
    {"gearshape", 0xf013, SymbolStyle::filled}, // cog
    {"globe", 0xf0ac, SymbolStyle::filled}, // globe
    {"hand.raised", 0xf256, SymbolStyle::filled}, // hand-paper-o
    {"keyboard", 0xf11c, SymbolStyle::filled}, // keyboard-o
    {"link", 0xf0c1, SymbolStyle::filled}, // link
    {"link.badge.plus", 0xf127, SymbolStyle::filled}, // unlink
    {"lock.fill", 0xf023, SymbolStyle::filled}, // lock
    {"lock.open", 0xf09c, SymbolStyle::filled}, // unlock
    {"lock.shield", 0xf132, SymbolStyle::filled}, // shield
    {"magnifyingglass", 0xf002, SymbolStyle::filled}, // search
    {"moon.fill", 0xf186, SymbolStyle::filled}, // moon-o
    {"photo", 0xf03e, SymbolStyle::filled}, // picture-o
    {"pin", 0xf08d, SymbolStyle::outlined}, // thumb-tack
    {"pin.fill", 0xf08d, SymbolStyle::filled}, // thumb-tack
    {"plus", 0xf067, SymbolStyle::filled}, // plus
    {"power", 0xf011, SymbolStyle::filled}, // power-off
    {"scissors", 0xf0c4, SymbolStyle::filled}, // scissors
    {"square.and.arrow.down", 0xf019, SymbolStyle::filled}, // download
    {"square.and.arrow.up", 0xf045, SymbolStyle::filled}, // share-square-o
    {"square.grid.2x2", 0xf009, SymbolStyle::filled}, // th-large
    {"sun.max.fill", 0xf185, SymbolStyle::filled}, // sun-o
    {"textformat", 0xf1dc, SymbolStyle::filled}, // header
    {"textformat.size.larger", 0xf062, SymbolStyle::filled}, // arrow-up
    {"textformat.size.smaller", 0xf063, SymbolStyle::filled}, // arrow-down
    {"trash", 0xf014, SymbolStyle::filled}, // trash-o
    {"wand.and.stars", 0xf0d0, SymbolStyle::filled}, // magic
    {"xmark", 0xf00d, SymbolStyle::filled}, // times
    {"xmark.circle.fill", 0xf057, SymbolStyle::filled}, // times-circle
};

constexpr bool sameName(const char *left, const char *right)
{
    for (; *left != '\0' && *left == *right; ++left, ++right) { }
    return *left == *right;
}

} // namespace detail

// One of the interface's symbols ("scissors", "lock.fill", "doc.on.doc", ...). Made only from a
// name of the table, which is checked when the program is compiled: a name the table lacks does
// not build, so every symbol the interface names can be drawn.
class Symbol {
public:
    // Implicit, so a name reads as its symbol wherever one is asked for.
    template<std::size_t N>
    consteval Symbol(const char (&name)[N])
        : m_index(indexOf(name))
    {
    }

    const char *name() const { return detail::symbolTable[m_index].name; }
    const SymbolGlyph &glyph() const { return detail::symbolTable[m_index]; }
    friend bool operator==(Symbol, Symbol) = default;

    // Every symbol of the table, in its order.
    static std::vector<Symbol> all();

private:
    explicit constexpr Symbol(std::size_t index)
        : m_index(index)
    {
    }

    static consteval std::size_t indexOf(const char *name)
    {
        for (std::size_t index = 0; index < std::size(detail::symbolTable); ++index) {
            if (detail::sameName(detail::symbolTable[index].name, name))
                return index;
        }
        throw "no symbol of that name in the symbol table";
    }

    std::size_t m_index;
};

// The symbol fitted into a square of `extent` device-independent pixels, centred, for a screen of the
// given pixel ratio; drawn from one icon font in one colour.
QPixmap symbolPixmap(Symbol symbol, const QColor &color, int extent, qreal devicePixelRatio = 1.0);

// The symbol at the sizes menus and the tray ask for.
QIcon symbolIcon(Symbol symbol, const QColor &color);

} // namespace korvalt

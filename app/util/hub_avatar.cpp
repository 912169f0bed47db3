/*
 * Hashes a handle's UTF-16 units to pick a light, muted hue and a food symbol, so equal handles
 * always look alike.
 */
#include "hub_avatar.h"

#include <array>

HubAvatarLook hubAvatarFor(const QString &handle)
{
    static constexpr std::array<int, 11> hues{0, 25, 50, 90, 140, 175, 200, 230, 260, 290, 320};
    static const QStringList symbols = QStringLiteral("🍳 🥘 🍲 🥗 🍜 🍝 🍕 🌮 🥧 🍰 🧁 🍪 🥖 🥨 🧀 🍅 🥑 🌶 🍋 🍓 🍇 🍑 🥕 🌽 🍄 🧄 🧅 🥬 🥦 🫑")
                                           .split(QLatin1Char(' '));
    quint32 h = 0;
    // The mask keeps h within 31 bits; "a" gives 97, hue index 97 % 11 = 9 (290°) and symbol index
    // 97 / 7 = 13.
    for (const QChar unit : handle)
        h = (h * 31 + unit.unicode()) & 0x7fffffffu;
    HubAvatarLook look;
    look.color = QColor::fromHslF(hues[h % hues.size()] / 360.0, 0.45, 0.78, 1.0);
    look.symbol = symbols.at(int((h / 7) % quint32(symbols.size())));
    return look;
}

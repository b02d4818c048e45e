#pragma once

// Fictitious hosts under the reserved .example domain: no real third party is pointed to.
inline constexpr char MakerHost[] = "www.velmora.example";
inline constexpr char MagazineHost[] = "www.klickfalter-magazin.example";
inline constexpr char SupportMailAddress[] = "support@velmora.example";

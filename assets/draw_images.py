#!/usr/bin/env python3
"""Draws the game's pictures from the character grids below and writes them as PNG.

    python3 assets/draw_images.py            # writes icon.png, heroine.png, boss.png here
    python3 assets/draw_images.py --preview /tmp/look   # also 8x enlarged copies there
    python3 assets/draw_images.py --icon 48 OUT.png     # only the icon, 48 x 48 pixels
    python3 assets/draw_images.py --icon-source OUT.h   # the 32 px icon as C++ arrays

Standard library only. The portraits are 24-bit RGB; the icon is a 16-colour
palette image whose first entry is transparent. The icon is drawn pixel by
pixel at 16, 22, 24, 32 and 48: a smaller copy scaled down from the 32 px one
would blur or lose its outline. Sizes that are whole multiples of 32 repeat
each pixel of the 32 px drawing (nearest neighbour), which stays crisp.
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---- pictures --------------------------------------------------------------

# The heroine: a cheerful apprentice magician in a pointed hat.
HEROINE_PALETTE = {
    ".": (206, 228, 250),  # sky
    "K": (44, 30, 60),  # outline
    "P": (112, 64, 168),  # hat
    "p": (156, 110, 214),  # hat, lit side
    "Y": (248, 206, 64),  # hat band and star
    "W": (255, 255, 255),
    "O": (240, 142, 52),  # hair
    "o": (196, 98, 34),  # hair, shade
    "S": (255, 222, 192),  # skin
    "s": (236, 186, 156),  # skin, shade
    "E": (52, 40, 96),  # eye
    "B": (72, 120, 214),  # iris
    "R": (250, 156, 156),  # blush
    "M": (196, 58, 72),  # mouth
    "C": (84, 52, 136),  # robe
    "c": (220, 52, 64),  # ribbon
}
HEROINE = """
................................
.....................KKK........
...................KKpPPK.......
..................KpPPPPK.......
.................KpPPPKKK.......
................KpPPPK..KK......
...............KpPPPPK..........
..............KpPPPPPPK.........
.............KpPPPPPPPPK........
............KpPPPPPPPPPPK.......
...........KYYYYYYYWYYYYYK......
..........KYYYYYYYWWWYYYYYK.....
..KKKKKKKKKPPPPPPPPWPPPPPPPKKKK.
.KpppPPPPPPPPPPPPPPPPPPPPPPPPPPK
..KKKKKKKKKKKKKKKKKKKKKKKKKKKKK.
....KOOOOOOOOOOOOOOOOOOOOOOOK...
...KOOOOOOSOOOOOSSOOOOSOOOOOOK..
...KOOOOOSSSOOOSSSSOOSSSOOOOOK..
...KOOOOSSSSSSSSSSSSSSSSSOOOOK..
...KOOOOSKKKSSSSSSSSSKKKSOOOOK..
...KOOOSKKWEKSSSSSSSKWEKKSOOOK..
...KOOOSKEWBESSSSSSSEWBEKSOOOK..
...KOOOSKEBBESSSSSSSEBBEKSOOOK..
...KOOOSSKEESSSSSSSSSEEKSSOOOK..
...KOOOSRRSSSSSSSSSSSSSRRSOOOK..
...KOOOOSRSSSSSKMMKSSSSSRSOOOK..
...KOOOOSSSSSSSKRRKSSSSSSOOOOK..
...KOooOOSSSSSSSKKSSSSSSOOooOK..
...KOooOOOSSSSSSSSSSSSSOOOooOK..
....KooOKKKKsSSSSSSSsKKKKOooK...
.....KKKCCCCKccWWccKCCCCKKK.....
......KCCCCCCKcWWcKCCCCCCK......
"""

# The shopkeeper: a brash middle-aged painter in a twisted headband and a
# work coat.
BOSS_PALETTE = {
    ".": (252, 234, 200),  # shop wall
    "K": (40, 28, 20),  # outline, brows, eyes
    "H": (64, 54, 48),  # hair
    "h": (112, 100, 90),  # hair, lit
    "W": (250, 250, 250),  # headband
    "w": (150, 170, 210),  # headband, twist
    "S": (238, 186, 142),  # skin
    "s": (206, 148, 106),  # skin, shade
    "D": (190, 150, 124),  # stubble
    "E": (255, 255, 255),  # eye glint
    "R": (226, 132, 108),  # flushed cheek
    "T": (255, 255, 255),  # teeth
    "J": (44, 84, 164),  # coat
    "j": (96, 140, 214),  # coat, lit
    "N": (20, 30, 64),  # collar
    "Y": (250, 208, 48),  # paint splashes
    "r": (222, 52, 52),
}
BOSS = """
................................
................................
...........KKKKKKKKKK...........
.........KKHHhHHhHHhHKK.........
........KHHHHHHHHHHHHHHK........
.......KHHhHHHHhHHHHhHHHK.......
......KWWwWWwWWwWWwWWwWWWK......
......KwWWwWWwWWwWWwWWwWWKKKK...
......KWWWWWWWWWWWWWWWWWWKwWWK..
......KHSSSSSSSSSSSSSSSSSKKWwK..
.....KKSKKKKSSSSSSSSKKKKSKKKKK..
....KSKKKKKKKSSSSSSKKKKKKKSK....
....KSSSSSSSSSSSSSSSSSSSSSSK....
....KsSSKWKESSSSSSSSEKWKSSsK....
....KssSSKKSSSSSSSSSSKKSSssK....
.....KSSSSSSSSSsSSSSSSSSSSK.....
.....KSSSSSSSSSsSSSSSSSSSSK.....
.....KSSRSSSSSsSSsSSSSSRSSK.....
.....KSSSSSSSSSssSSSSSSSSSK.....
.....KSSSKKKKKKKKKKKKKKSSSK.....
.....KSSSKTTTTTTTTTTTTKSSSK.....
.....KSDSSKTTTTTTTTTTKSSDSK.....
......KSDSSKKKKKKKKKKSSDSK......
......KSDDSSSSSSSSSSSSDDSK......
.......KSDDDDDDDDDDDDDDSK.......
........KKSSDDDDDDDDSSKK........
..........KKSSSSSSSSKK..........
.....KKKKKKJJKSSSSKJJKKKKKK.....
...KKJJJJJJJJJKSSKJJJJJJJJJKK...
..KJJjJYJJJJJJJKKJJJJJJJJJjJJK..
.KJJJjYYJJJJJJJNNJJJJJJrJJjJJJK.
.KJJJjJYJJJJJJNNNNJJJJrrJJjJJJK.
"""

# The icon: a paint brush dipped in red, on a transparent ground. Sixteen
# colours at most, the first one transparent.
ICON_PALETTE = {
    " ": None,
    "K": (24, 20, 28),  # outline
    "l": (232, 176, 112),  # handle, lit edge
    "L": (196, 128, 64),  # handle
    "B": (140, 84, 40),  # handle, shade
    "W": (244, 244, 250),  # ferrule, lit
    "M": (184, 188, 200),  # ferrule
    "m": (120, 124, 140),  # ferrule, shade
    "g": (84, 88, 104),  # ferrule rings
    "T": (238, 214, 160),  # bristles
    "t": (198, 168, 112),  # bristles, shade
    "R": (232, 40, 48),  # paint
    "r": (164, 20, 32),  # paint, shade
}
ICON = """
                                
                                
                                
                         KKK    
                        KllLK   
                       KlLLBK   
                      KlLLBBK   
                     KlLLBBK    
                    KlLLBBK     
                   KlLLBBK      
                 KKlLLBBK       
                KWlLLBBK        
               KWgMLBBK         
              KWWMgMBK          
             KWWMMMgmK          
            KTgMMMmmK           
           KTTTgMmmK            
          KTTTTTgmK             
         KTTTTTttK              
        KTTTTTttK               
       KRTTTTttK                
      KRRRTTttK                 
      KRRRrttK                  
     KRRRrrrK                   
     KRRrrrK                    
    KRRrrKK                     
   KRRrKK                       
   KRrK                         
  KRKK  K                       
   K   KRK                      
       KrK                      
        K                       
"""

# The same brush drawn again for the small sizes a desktop shows in menus,
# panels and title bars, and for 48, which is no whole multiple of 32. The
# smaller ones keep the outline, the lit and shaded sides and the drip, and
# leave out what one pixel cannot show.
ICON_16 = """
                
            KK  
           KlLK 
          KlLBK 
         KlLBK  
        KlLBK   
       KWMmK    
      KWMmK     
     KTgmK      
    KTTtK       
   KRTtK        
  KRRtK         
  KRrK          
 KRrK  K        
 KK   KRK       
       K        
"""

ICON_22 = """
                      
                 KK   
                KlLK  
               KlLBK  
              KlLBK   
             KlLBK    
           KKlLBK     
          KWlLBK      
         KWMMBK       
        KgMMMmK       
       KTTgMmK        
      KTTTTgK         
     KTTTTtK          
    KRRTTtK           
   KRRRrtK            
   KRRrrK             
  KRRrrK              
  KRrKK  K            
 KRKK   KRK           
  K     KrK           
         K            
                      
"""

ICON_24 = """
                        
                   KK   
                  KlLK  
                 KlLBK  
                KlLBK   
               KlLBK    
              KlLBK     
            KKlLBK      
           KWMLBK       
          KWMMMK        
         KgMMMmK        
        KTTgMmK         
       KTTTTgK          
      KTTTTtK           
     KRTTTtK            
    KRRRTtK             
   KRRRrrK              
   KRRrrK               
  KRRrrK                
  KRrKK  K              
 KRKK   KRK             
  K     KrK             
         K              
                        
"""

ICON_48 = """
                                                
                                                
                                                
                                                
                                                
                                      KKKK      
                                     KllLLK     
                                    KllLLBK     
                                   KllLLBBK     
                                  KllLLBBBK     
                                 KllLLBBBK      
                                KllLLBBBK       
                               KllLLBBBK        
                              KllLLBBBK         
                             KllLLBBBK          
                          KKKllLLBBBK           
                         KWWllLLBBBK            
                        KWWWlLLBBBK             
                       KWgWMMLBBBK              
                      KWWWgMMMBBK               
                     KWWWMMgMMmK                
                    KWWWMMMMgmmmK               
                   KgWWMMMMMmgmK                
                  KTTgMMMMMmmmK                 
                 KTTTTgMMMmmmK                  
                KTTTTTTgMmmmK                   
               KTTTTTTTTgmmK                    
              KTTTTTTTTttgK                     
             KTTTTTTTTtttK                      
            KTTTTTTTTtttK                       
           KRTTTTTTTtttK                        
          KRRRTTTTTtttK                         
         KRRRRRTTTtttK                          
        KRRRRRRRTtttK                           
        KRRRRRRrrttK                            
       KRRRRRRrrrrK                             
       KRRRRRrrrrK                              
      KRRRRRrrrrK                               
      KRRRrrrrrK                                
     KRRRrrrrKK                                 
     KRRrrrKK                                   
    KRRrrKK                                     
    KRrKK   KK                                  
   KRKK    KRrK                                 
  KRK      KRrK                                 
   K       KRK                                  
            K                                   
                                                
"""

# Every size drawn for itself.
ICONS = {16: ICON_16, 22: ICON_22, 24: ICON_24, 32: ICON, 48: ICON_48}

# ---- PNG -------------------------------------------------------------------


def grid(art, size=32):
    rows = [r for r in art.strip("\n").split("\n")]
    if len(rows) != size or any(len(r) != size for r in rows):
        raise SystemExit(f"a picture must be {size} rows of {size} characters")
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, color_type, bit_depth, rows, extra=b""):
    header = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0)
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rgb_png(art, palette):
    rows = [bytes(v for ch in row for v in palette[ch]) for row in grid(art)]
    return png(32, 32, 2, 8, rows)


def indexed_png(art, palette, scale=1, size=32):
    """Four bits a pixel; a None colour is transparent."""
    keys = list(palette)
    if len(keys) > 16:
        raise SystemExit("the icon may use 16 colours at most")
    plte = b"".join(bytes(palette[k] or (0, 0, 0)) for k in keys)
    alpha = bytes(0 if palette[k] is None else 255 for k in keys)
    rows = []
    for row in grid(art, size):
        idx = [keys.index(ch) for ch in row for _ in range(scale)]
        idx += [0] * (len(idx) % 2)  # a row of an odd width ends in half a byte
        line = bytes((idx[i] << 4) | idx[i + 1] for i in range(0, len(idx), 2))
        rows.extend([line] * scale)
    out = size * scale
    return png(out, out, 3, 4, rows, chunk(b"PLTE", plte) + chunk(b"tRNS", alpha))


def icon_png(size):
    """The icon at size x size: its own drawing, or the 32 px one enlarged."""
    if size in ICONS:
        return indexed_png(ICONS[size], ICON_PALETTE, 1, size)
    if size > 0 and size % 32 == 0:
        return indexed_png(ICON, ICON_PALETTE, size // 32)
    raise SystemExit(f"no icon for {size} px: draw one, or pick a multiple of 32")


def icon_source():
    """The 32 px icon as a C++ header: its palette as 0xAARRGGBB, as Qt's colour
    tables hold it, and one palette index a pixel, row by row. The program
    takes its window icon from here rather than decoding the PNG."""
    keys = list(ICON_PALETTE)
    colours = []
    for k in keys:
        c = ICON_PALETTE[k]
        colours.append(0 if c is None else 0xFF000000 | (c[0] << 16) | (c[1] << 8) | c[2])
    indices = [keys.index(ch) for row in grid(ICON) for ch in row]
    lines = ["// Drawn by assets/draw_images.py --icon-source: the window icon, 32 x 32.",
             "#pragma once", "", "#include <cstdint>", "", "namespace icon_pixels {", "",
             "constexpr int width = 32, height = 32;",
             "constexpr std::uint32_t colours[] = {"]
    lines += ["    " + ", ".join(f"0x{c:08x}u" for c in colours[i:i + 4]) + ","
              for i in range(0, len(colours), 4)]
    lines += ["};", "constexpr std::uint8_t indices[] = {"]
    lines += ["    " + ", ".join(str(v) for v in indices[i:i + 32]) + ","
              for i in range(0, len(indices), 32)]
    lines += ["};", "", "}  // namespace icon_pixels", ""]
    return "\n".join(lines)


def enlarged(art, palette, scale=8, matte=(255, 255, 255), size=32):
    rows = []
    for row in grid(art, size):
        line = b"".join(bytes(palette[ch] or matte) * scale for ch in row)
        rows.extend([line] * scale)
    return png(size * scale, size * scale, 2, 8, rows)


PICTURES = {
    "heroine": (HEROINE, HEROINE_PALETTE, rgb_png),
    "boss": (BOSS, BOSS_PALETTE, rgb_png),
    "icon": (ICON, ICON_PALETTE, indexed_png),
}


def main(argv):
    if "--icon-source" in argv:
        with open(argv[argv.index("--icon-source") + 1], "w") as f:
            f.write(icon_source())
        return
    if "--icon" in argv:
        at = argv.index("--icon")
        size, out = int(argv[at + 1]), argv[at + 2]
        with open(out, "wb") as f:
            f.write(icon_png(size))
        return
    preview = argv[argv.index("--preview") + 1] if "--preview" in argv else None
    for name, (art, palette, encode) in PICTURES.items():
        with open(os.path.join(HERE, name + ".png"), "wb") as f:
            f.write(encode(art, palette))
        if preview:
            os.makedirs(preview, exist_ok=True)
            with open(os.path.join(preview, name + "_x8.png"), "wb") as f:
                f.write(enlarged(art, palette))
    if preview:
        for size, art in ICONS.items():
            with open(os.path.join(preview, f"icon_{size}_x8.png"), "wb") as f:
                f.write(enlarged(art, ICON_PALETTE, 8, size=size))


if __name__ == "__main__":
    main(sys.argv[1:])

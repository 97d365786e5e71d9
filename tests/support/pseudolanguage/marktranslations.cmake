# cmake -DSOURCE=<English .ts> -DTARGET=<pseudo .ts> -P marktranslations.cmake
# Gives every message the marked source text as its finished translation.
file(READ ${SOURCE} text)
string(REGEX REPLACE "<source>([^<]*)</source>([ \r\n]*)<translation[^>]*>[^<]*</translation>"
       "<source>\\1</source>\\2<translation>⟦\\1⟧</translation>" text "${text}")
string(REGEX REPLACE "language=\"en_GB\"" "language=\"en_XA\"" text "${text}")
file(WRITE ${TARGET} "${text}")

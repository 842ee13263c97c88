au BufRead,BufNewFile *.vlk setfiletype velk

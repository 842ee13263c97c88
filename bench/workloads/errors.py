import sys

with open(sys.argv[1], "rb") as source:
    text = source.read()
write = sys.stderr.write
for byte in text:
    if byte == 40:
        write("Syntax error: invalid CVelkToken\n")
        write("Unknown message type\n")

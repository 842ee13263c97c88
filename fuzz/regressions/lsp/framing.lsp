Content-Length: 75

{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}Content-Type: application/vscode-jsonrpc; charset=utf-8
content-length: 52

{"jsonrpc":"2.0","method":"initialized","params":{}}Content-Type: application/json

Content-Length: twelve

Content-Length: 38

{"jsonrpc": "2.0", "id": 1, "method": Content-Length: 6

[1, 2]Content-Length: 48

{"jsonrpc":"2.0","id":2,"method":"velk/nothing"}Content-Length: 39

{"jsonrpc":"2.0","id":99,"result":null}Content-Length: 4611686018427387904

xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
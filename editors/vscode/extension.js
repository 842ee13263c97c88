// velk for VS Code: starts the language server, `velk --lsp`, for velk files,
// and restarts it when its settings change.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function settings() {
  const config = vscode.workspace.getConfiguration('velk');
  return {
    path: config.get('path', 'velk'),
    run: config.get('run', true),
    timeLimit: config.get('timeLimit', 1),
  };
}

function start() {
  const { path, run, timeLimit } = settings();
  client = new LanguageClient(
    'velk',
    'velk',
    { command: path, args: ['--lsp'] },
    {
      documentSelector: [
        { scheme: 'file', language: 'velk' },
        { scheme: 'untitled', language: 'velk' },
      ],
      initializationOptions: { run, timeLimit },
      // run and timeLimit reach a running server as workspace/didChangeConfiguration.
      synchronize: { configurationSection: 'velk' },
    },
  );
  return client.start();
}

function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      // Another program needs another server.
      if (event.affectsConfiguration('velk.path') && client) {
        await client.stop();
        await start();
      }
    }),
  );
  return start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };

// velk web playground: the module's JavaScript imports, linked into it. They
// call what the worker sets on Module:
// - velk_heartbeat: Module.velkHeartbeat, called now and then during a run,
//   posts output the worker has gathered.
mergeInto(LibraryManager.library, {
  velk_heartbeat: function () {
    Module['velkHeartbeat']();
  },
});

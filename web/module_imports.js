// velk web playground: the module's JavaScript imports, linked into it. They
// call what the worker sets on Module:
// - velk_fresh_segment: Module.velkFreshSegment runs the entry on a new
//   engine stack where the browser can switch stacks, and here otherwise.
//   The import is also published as Module.velkFreshSegmentImport, since the
//   optimizer renames imports and the worker must find it to wrap it.
// - velk_heartbeat: Module.velkHeartbeat, called now and then during a run,
//   posts output the worker has gathered.
mergeInto(LibraryManager.library, {
  velk_fresh_segment: function (work, context) {
    return Module['velkFreshSegment'](work, context);
  },
  velk_fresh_segment__postset: 'Module["velkFreshSegmentImport"] = _velk_fresh_segment;',
  velk_heartbeat: function () {
    Module['velkHeartbeat']();
  },
});

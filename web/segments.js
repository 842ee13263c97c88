// velk web playground: the JavaScript side of segmented stacks, linked into the
// module. The worker sets Module.velkFreshSegment: with stack switching it
// runs the entry on a new stack, otherwise it calls it here. The import is
// also published as Module.velkFreshSegmentImport, since the optimizer
// renames imports and the worker must find it to wrap it.
mergeInto(LibraryManager.library, {
  velk_fresh_segment: function (work, context) {
    return Module['velkFreshSegment'](work, context);
  },
  velk_fresh_segment__postset: 'Module["velkFreshSegmentImport"] = _velk_fresh_segment;',
});

// A stand-in for libiso9660 that has every function images are read with but one,
// iso9660_filelist_free, which a reader needs only after listing a directory. Loading it must
// fail at once, naming that function, rather than leave the gap to be called later. The
// functions do nothing: they are only ever looked up.
extern "C" {
void iso9660_open_ext() {}
void iso9660_close() {}
void iso9660_ifs_stat() {}
void iso9660_stat_free() {}
void iso9660_ifs_readdir() {}
void _cdio_list_begin() {}
void _cdio_list_node_next() {}
void _cdio_list_node_data() {}
void cdio_log_set_handler() {}
}

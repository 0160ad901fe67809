// Platform layer over Qt.
